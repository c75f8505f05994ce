// The printing device and print jobs.
//
// A PrintingDevice names a printer and its page settings. Where the system has printers (CUPS) the
// device is a real printer; where it has none, the device prints into a PDF file whose name the user
// picks in the printer set-up (Setup). Pages are 600 dots per inch.
//
// A Printer is one print job on a device: Start runs it, calling PrinterExpose once per page with the
// page event (ExposedArea = the printable area of the page in printer pixels, PageNo from 1) until
// PrinterExpose answers FALSE. Page positions given to TextPrint count from the lower left of the
// printable area with y upward, as the graphics kit counts.
#pragma once

#include "platform/gui/controls.h"

#include <functional>
#include <memory>
#include <string>

constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
constexpr int DMPAPER_LETTER = 1;
constexpr int DMPAPER_A3 = 8;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_A5 = 11;

class PrintingDevice
{
  public:
    // The system's default printer (or the PDF device when there is no printer).
    PrintingDevice();
    // A named device: "device,driver,port" (driver "PDF" and the file as port for the PDF device).
    explicit PrintingDevice(const std::string& deviceDriverPort);
    virtual ~PrintingDevice() = default;

    bool IsValid() const { return _lValid; }
    bool IsPdf() const { return _cDriver == "PDF"; }
    // The printer set-up dialog: printer and page settings, or for the PDF device the file name.
    // TRUE when the user confirmed; after a cancel the device is unchanged.
    virtual bool Setup();
    void Destroy() { _lValid = false; }

    const std::string& Device() const { return _cDevice; }
    const std::string& Driver() const { return _cDriver; }
    const std::string& Port() const { return _cPort; }
    int Copies = 1;
    int Orientation = DMORIENT_PORTRAIT;
    int PaperSize = DMPAPER_A4;
    // Paper size in tenths of a millimetre (0: from PaperSize).
    int PaperWidth = 0;
    int PaperHeight = 0;
    // The PDF device's file (its port).
    void PdfFile(const std::string& path);
    // The caption of the set-up's file dialog for the PDF device (the program's language).
    std::string SetupCaption;

    int Resolution() const { return 600; }

  private:
    std::string _cDevice;
    std::string _cDriver;
    std::string _cPort;
    bool _lValid = false;
};

// Test seam: answers the printer set-up in place of the dialog (TRUE = confirmed, with the settings
// the function leaves on the device). Null: the dialog.
void SetPrinterSetupDriver(std::function<bool(PrintingDevice&)> driver);
// The names of the system's printers (empty: printing goes to PDF files).
std::vector<std::string> PrinterNames();

struct PrinterJob;

// The PDF file that the last print job, or the last output run (PrintRun), could not save
// (LastWriteFaultText() says why). Cleared where a run starts and where a job outside a run starts,
// whatever device it prints on: empty where the run's or the job's PDF file was saved, where it
// printed into none, or where it failed before its file was to be saved (a printer's failure is
// never named as an earlier PDF file's).
std::string PdfNotSaved();

// One output run of several print jobs. While a PrintRun lives, the jobs that print into a PDF
// file go into that one file in the order they start, each from a new page, instead of each job
// writing the file anew; the file is complete when the run finishes. Jobs on a printer are not
// affected. Runs do not nest: a run started while another lives leaves the jobs to the outer one.
class PrintRun
{
  public:
    PrintRun();
    PrintRun(const PrintRun&) = delete;
    PrintRun& operator=(const PrintRun&) = delete;
    ~PrintRun();
    // Closes the PDF file: FALSE when a job printed into it and the file could not be written.
    // TRUE when no job printed into a PDF file. Later calls answer the same.
    bool Finish();

  private:
    bool _lAktiv = false;
    bool _lFertig = false;
    bool _lOk = true;
};

class Printer
{
  public:
    Printer(const std::string& jobName, PrintingDevice* device);
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    virtual ~Printer();

    bool IsValid() const;
    // Runs the job; FALSE when the device could not print (nothing was printed, or the output could
    // not be written).
    bool Start();
    // One page: draw it and answer TRUE for another page.
    virtual bool PrinterExpose(Event& pageEvent);
    int PageNo() const { return _nPageNo; }
    const std::string& JobName() const { return _cJobName; }
    PrintingDevice* Device() const { return _pDevice; }

    // Text on the page: the font (its point size is kept on paper), the pixel size of a text, and a
    // text whose box has its lower-left corner at the point (printer pixels, y up).
    void SetFont(const Font& font);
    SIZE SizeText(const std::string& text) const;
    void TextPrint(const std::string& text, POINT point);
    // The printable area of the page in printer pixels (valid from Start on).
    SIZE PageSize() const;
    virtual void Destroy();

    PrinterJob* Job() const { return _pJob.get(); }

  private:
    std::string _cJobName;
    PrintingDevice* _pDevice;
    std::shared_ptr<PrinterJob> _pJob; // shared with the other jobs of a PrintRun
    int _nPageNo = 0;
    Font _oFont;
};
