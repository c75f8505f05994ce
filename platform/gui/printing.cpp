#include "platform/gui/printing_qt.h"
#include "platform/gui/standardDialogs.h"
#include "platform/gui/window_qt.h"

#include "platform/sys/files.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::function<bool(PrintingDevice&)>& setupDriver()
{
    static std::function<bool(PrintingDevice&)> driver;
    return driver;
}

QPageSize pageSizeOf(const PrintingDevice& d)
{
    if (d.PaperWidth > 0 && d.PaperHeight > 0)
        return QPageSize(QSizeF(d.PaperWidth / 10.0, d.PaperHeight / 10.0), QPageSize::Millimeter);
    switch (d.PaperSize) {
    case DMPAPER_LETTER:
        return QPageSize(QPageSize::Letter);
    case DMPAPER_A3:
        return QPageSize(QPageSize::A3);
    case DMPAPER_A5:
        return QPageSize(QPageSize::A5);
    default:
        return QPageSize(QPageSize::A4);
    }
}

int paperCodeOf(const QPageSize& size)
{
    switch (size.id()) {
    case QPageSize::Letter:
        return DMPAPER_LETTER;
    case QPageSize::A3:
        return DMPAPER_A3;
    case QPageSize::A5:
        return DMPAPER_A5;
    case QPageSize::A4:
        return DMPAPER_A4;
    default:
        return 256; // a size of its own
    }
}

// The PDF file of the living PrintRun: its job (painter open between the jobs) and its file.
struct LaufendePdf {
    bool aktiv = false;
    std::shared_ptr<PrinterJob> job;
    std::string datei;
};

LaufendePdf& laufendePdf()
{
    static LaufendePdf run;
    return run;
}

std::string& nichtGespeichertePdf()
{
    static std::string datei;
    return datei;
}

// The file a PDF job prints into: one of the process's own, held in memory, that no other user can
// reach, named through /proc for the PDF writer, which opens the file by its name (the program
// needs /proc anyway: it finds its own folder there). The PDF file is saved from it as every other
// file of the program is saved (platform/sys/files.h): the old file stays whole until the new one
// is, a link another user put at its name is not gone through, and a failed write tells why.
bool druckInDieAblage(PrinterJob& job)
{
    job.scratchFd = ::memfd_create("morvaskel-pdf", MFD_CLOEXEC);
    if (job.scratchFd < 0)
        return false;
    job.printer->setOutputFileName(QStringLiteral("/proc/self/fd/") + QString::number(job.scratchFd));
    return true;
}

// Ends the painter of a PDF job and saves the PDF file from what the job printed. The file in
// memory is copied into the new file by the system, through the job's own descriptor: the PDF is
// held once, in that file, not read into the process's memory for the save.
bool pdfAbschliessen(PrinterJob& job, const std::string& datei)
{
    const bool ok = !job.painter.isActive() || job.painter.end();
    // Saved once: a later call for the job (a run's end after a failed save) has nothing to save.
    if (std::exchange(job.saveTried, true))
        return false;
    struct stat st {};
    if (!ok || job.scratchFd < 0 || ::fstat(job.scratchFd, &st) != 0 || st.st_size <= 0)
        return false;
    if (writeWholeFileFrom(datei, job.scratchFd))
        return true;
    nichtGespeichertePdf() = datei;
    return false;
}

} // namespace

PrinterJob::~PrinterJob()
{
    if (scratchFd >= 0)
        ::close(scratchFd);
}

std::string PdfNotSaved() { return nichtGespeichertePdf(); }

PrintRun::PrintRun()
{
    if (!laufendePdf().aktiv) {
        laufendePdf() = LaufendePdf{true, nullptr, {}};
        _lAktiv = true;
        // A run names only a PDF file of its own as not saved.
        nichtGespeichertePdf().clear();
    }
}

PrintRun::~PrintRun()
{
    Finish();
}

bool PrintRun::Finish()
{
    if (!_lAktiv || _lFertig)
        return _lOk;
    _lFertig = true;
    LaufendePdf& run = laufendePdf();
    if (run.job)
        _lOk = pdfAbschliessen(*run.job, run.datei);
    run = LaufendePdf{};
    return _lOk;
}

std::vector<std::string> PrinterNames()
{
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        names.push_back(n.toStdString());
    return names;
}

PrintingDevice::PrintingDevice()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) {
        _cDevice = info.printerName().toStdString();
        _cDriver = "CUPS";
        _cPort = info.printerName().toStdString();
    } else {
        _cDevice = "PDF";
        _cDriver = "PDF";
    }
    _lValid = true;
}

PrintingDevice::PrintingDevice(const std::string& deviceDriverPort)
{
    const size_t a = deviceDriverPort.find(',');
    const size_t b = a == std::string::npos ? std::string::npos : deviceDriverPort.find(',', a + 1);
    _cDevice = deviceDriverPort.substr(0, a);
    _cDriver = a == std::string::npos
                   ? std::string()
                   : deviceDriverPort.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    _cPort = b == std::string::npos ? std::string() : deviceDriverPort.substr(b + 1);
    if (_cDriver == "PDF") {
        _lValid = true;
        return;
    }
    // A named printer is valid when the system has it.
    for (const std::string& n : PrinterNames())
        if (n == _cDevice)
            _lValid = true;
    if (_cDriver.empty())
        _cDriver = "CUPS";
}

void PrintingDevice::PdfFile(const std::string& path)
{
    _cDevice = "PDF";
    _cDriver = "PDF";
    _cPort = path;
}

bool PrintingDevice::Setup()
{
    if (!_lValid)
        return false;
    if (setupDriver()) {
        PrintingDevice copy = *this;
        if (!setupDriver()(copy))
            return false;
        *this = copy;
        return true;
    }
    if (IsPdf()) {
        // Without a printer the set-up asks for the PDF file to print into.
        StandardFileDialog dialog(nullptr, _cPort.empty() ? std::string() : _cPort, false);
        if (!SetupCaption.empty())
            dialog.Caption(SetupCaption);
        dialog.SetFilter({"*.pdf"}, {"PDF"}, 1);
        dialog.DefExt("pdf");
        dialog.SetStyle(OFN_OVERWRITEPROMPT, true);
        if (!dialog.Show())
            return false;
        _cPort = dialog.FileName();
        return true;
    }
    std::unique_ptr<QPrinter> printer = makeDefaultPrinter(*this);
    QPrintDialog dialog(printer.get());
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    _cDevice = printer->printerName().toStdString();
    _cPort = _cDevice;
    Copies = printer->copyCount();
    Orientation = printer->pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE
                                                                                : DMORIENT_PORTRAIT;
    const QPageSize size = printer->pageLayout().pageSize();
    PaperSize = paperCodeOf(size);
    const QSizeF mm = size.size(QPageSize::Millimeter);
    PaperWidth = static_cast<int>(mm.width() * 10 + 0.5);
    PaperHeight = static_cast<int>(mm.height() * 10 + 0.5);
    return true;
}

void SetPrinterSetupDriver(std::function<bool(PrintingDevice&)> driver)
{
    setupDriver() = std::move(driver);
}

std::unique_ptr<QPrinter> makeDefaultPrinter(const PrintingDevice& device)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(device.Resolution());
    if (device.IsPdf()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(device.Port()));
    } else {
        printer->setPrinterName(QString::fromStdString(device.Device()));
    }
    printer->setCopyCount(std::max(1, device.Copies));
    printer->setPageSize(pageSizeOf(device));
    printer->setPageOrientation(device.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    return printer;
}

QPainter* printerPainter(const Printer& job)
{
    PrinterJob* j = job.Job();
    return (j != nullptr && j->painter.isActive()) ? &j->painter : nullptr;
}

Printer::Printer(const std::string& jobName, PrintingDevice* device) : _cJobName(jobName), _pDevice(device) {}

Printer::~Printer()
{
    Printer::Destroy();
}

void Printer::Destroy()
{
    // The file of a run stays open for the run's next job.
    const bool geteilt = _pJob && _pJob == laufendePdf().job;
    if (_pJob && !geteilt && _pJob->painter.isActive())
        _pJob->painter.end();
    _pJob.reset();
}

bool Printer::IsValid() const
{
    if (_pDevice == nullptr || !_pDevice->IsValid())
        return false;
    // The PDF device needs a file to write.
    return !_pDevice->IsPdf() || !_pDevice->Port().empty();
}

bool Printer::PrinterExpose(Event&)
{
    return false;
}

bool Printer::Start()
{
    LaufendePdf& run = laufendePdf();
    // A job names only a PDF file of its own as not saved (in a run, the run's start cleared it).
    if (!run.aktiv)
        nichtGespeichertePdf().clear();
    if (!IsValid())
        return false;
    const bool imLauf = run.aktiv && _pDevice->IsPdf();
    // A run's later job on a device that prints into another file: the file so far is closed first.
    if (imLauf && run.job && run.datei != _pDevice->Port()) {
        if (!pdfAbschliessen(*run.job, run.datei))
            return false;
        run.job.reset();
    }
    const bool weiter = imLauf && run.job != nullptr;
    if (weiter) {
        _pJob = run.job;
        if (!_pJob->painter.isActive() || !_pJob->printer->newPage())
            return false;
    } else {
        _pJob = std::make_shared<PrinterJob>();
        _pJob->printer = makeDefaultPrinter(*_pDevice);
        if (!_pJob->printer) {
            _pJob.reset();
            return false;
        }
        _pJob->printer->setDocName(QString::fromStdString(_cJobName));
        if ((_pDevice->IsPdf() && !druckInDieAblage(*_pJob)) || !_pJob->painter.begin(_pJob->printer.get())) {
            _pJob.reset();
            return false;
        }
        if (imLauf) {
            run.job = _pJob;
            run.datei = _pDevice->Port();
        }
    }
    bool more = true;
    for (_nPageNo = 1; more; ++_nPageNo) {
        if (_nPageNo > 1 && !_pJob->printer->newPage())
            break;
        const SIZE page = PageSize();
        Event ev(WM_PAINT, 0, 0);
        ev.rcArea = RECT{0, 0, page.cx, page.cy};
        ev.wParam = static_cast<WPARAM>(_nPageNo);
        more = PrinterExpose(ev);
        if (!more)
            break;
    }
    // In a run the file is written when the run finishes.
    if (imLauf)
        return true;
    // A PDF file that was not written is a failure, not a printed job.
    if (_pDevice->IsPdf())
        return pdfAbschliessen(*_pJob, _pDevice->Port());
    return _pJob->painter.end();
}

SIZE Printer::PageSize() const
{
    if (!_pJob || !_pJob->printer)
        return SIZE{};
    const QRect r = _pJob->printer->pageLayout().paintRectPixels(_pJob->printer->resolution());
    return SIZE{r.width(), r.height()};
}

void Printer::SetFont(const Font& font)
{
    _oFont = font;
}

namespace {
QFont printerFont(const Font& font, int resolution)
{
    QFont f = qtFontOf(font);
    // Keep the font's size on paper: its pixel size at 96 dpi scaled to the printer's resolution.
    f.setPixelSize(std::max(1, font.PixelSize() * resolution / 96));
    return f;
}
} // namespace

SIZE Printer::SizeText(const std::string& text) const
{
    const int resolution = _pDevice != nullptr ? _pDevice->Resolution() : 600;
    QFont f = printerFont(_oFont, resolution);
    const QFontMetrics fm =
        (_pJob && _pJob->painter.isActive()) ? QFontMetrics(f, _pJob->printer.get()) : QFontMetrics(f);
    return SIZE{fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

void Printer::TextPrint(const std::string& text, POINT point)
{
    if (!_pJob || !_pJob->painter.isActive())
        return;
    QPainter& p = _pJob->painter;
    p.setFont(printerFont(_oFont, _pDevice->Resolution()));
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font(), _pJob->printer.get());
    const SIZE page = PageSize();
    p.drawText(QPoint(point.x, page.cy - point.y - fm.descent()), QString::fromStdString(text));
}
