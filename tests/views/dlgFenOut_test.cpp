// The output dialog from the shell's output commands: the rows it lists, saving results (a map as
// a 1000 x 1000 BMP file, a result text byte for byte), saving window pictures as GIF and BMP
// files that an independent decoder reads, printing a 150-line result to a PDF file with the page
// count the page arithmetic predicts, in both orientations. Under a window manager: each saved
// window picture shows its own window, also where the window lies partly off the screen.
#include "platform/gui/window_qt.h"
#include "tests/shell/shellFixture.h"
#include "graphics/windows/gChildAppWindow.h"
#include "tests/common/mountNamespace.h"
#include "tests/common/require.h"

#include "platform/gui/controls.h"
#include "platform/gui/printerCanvas.h"
#include "platform/gui/standardDialogs.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/wholeWindow.h"
#include "shell/dlgEditor.h"
#include "views/dlgFenOut.h"
#include "views/grafikAnsicht.h"
#include "views/mapPaint.h"

#include "pravix.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <numeric>
#include <QStandardPaths>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

// The grids of the nested sample file, loaded into a map run; and the texts the test maps draw.
void ladeNested(KartenLauf& lauf)
{
    GitterArray a;
    std::string err;
    EXPECT_TRUE(ladeGitterArray(sample("nested.gsb"), true, a, err)) << err;
    lauf.setGitter(a);
    lauf.setDatei(sample("nested.gsb"));
}
const std::vector<std::string> kKartenTexte = {"Map", "", "", "", "grids", "meshes"};

// A map view as the output dialog sees it: a registered window that draws its map on any context.
class TestAnsicht : public WerkzeugFenster, public GrafikAnsicht {
public:
    TestAnsicht(KartenArt art, const std::string& id, const std::string& name, bool laden) : _lauf(art)
    {
        _window = std::make_unique<ChildAppWindow>(nullptr);
        _window->Caption("Map " + id);
        _window->Size(SIZE{400, 400});
        _window->Show();
        if (laden)
            ladeNested(_lauf);
        state.goWinShell->registerChild(this, id, 1, name, 2);
    }
    ~TestAnsicht() override { state.goWinShell->removeChild(this); }
    Window* fenster() override { return _window.get(); }
    Window* ansichtFenster() override { return _window.get(); }
    bool isPainted() const override { return _lauf.isPainted(); }
    void paintAuf(Graphics& g) override
    {
        KartenFenster f(_lauf);
        f.texte = kKartenTexte;
        kartenPaint(f, g);
        ++paints;
    }
    void butBeenden() override {}
    int paints = 0;

private:
    KartenLauf _lauf;
    std::unique_ptr<ChildAppWindow> _window;
};

// A result dialog: a registered window with its result field.
class TestErgebnis : public WerkzeugFenster, public ErgebnisFenster {
public:
    TestErgebnis(const std::string& id, const std::string& name, const std::string& text)
    {
        _window = std::make_unique<ChildAppWindow>(nullptr);
        _window->Caption("Result " + id);
        _window->Size(SIZE{300, 200});
        feld = new MultiLineEdit(_window.get(), 101, POINT{0, 0}, SIZE{300, 150}, text);
        feld->NameSym("MLEDATEIPARA");
        _window->Show();
        state.goWinShell->registerChild(this, id, 1, name, 1);
    }
    ~TestErgebnis() override { state.goWinShell->removeChild(this); }
    Window* fenster() override { return _window.get(); }
    MultiLineEdit* oErgebnis() const override { return feld; }
    void butBeenden() override {}
    MultiLineEdit* feld = nullptr;

private:
    std::unique_ptr<ChildAppWindow> _window;
};

std::string zeilen(int n, const char* trenner)
{
    std::string t;
    for (int i = 1; i <= n; ++i) {
        t += "Line " + std::to_string(i) + " of the result";
        if (i < n || std::string(trenner) == "\r\n!")
            t += "\r\n";
    }
    return t;
}

class OutputDialogRun : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        setdllinit();
        setlanguage(2);
        DlgFenOut::anmelden();
        DlgFenOut::setWarten([this](int ms) { gewartet += ms; });
        SetFileDialogDriver([this](FileDialogView& v) {
            if (ordner.empty()) {
                v.Reject();
                return;
            }
            v.Choose({ordner});
            v.Accept();
            if (v.IsOpen())
                v.Reject();
        });
        starte();
    }
    void TearDown() override
    {
        SetFileDialogDriver(nullptr);
        SetPrinterSetupDriver(nullptr);
        DlgFenOut::setWarten(nullptr);
        DlgFenOut::setAufSchirmWarten(nullptr);
        WinShell::setAusgabeDialog(nullptr);
        ShellTest::TearDown();
    }
    // Runs an output command; the dialog is worked by `was` (rows, boxes) and then "Ausgeben".
    void ausgeben(const char* befehl, std::function<void(DlgFenOut&)> was)
    {
        SetModalDialogDriver([was](DialogWindow& d) {
            auto* dlg = dynamic_cast<DlgFenOut*>(&d);
            if (!dlg) {
                d.EndDialog(0);
                return;
            }
            EXPECT_TRUE(MissingLayoutIds(*dlg).empty());
            was(*dlg);
            dlg->selectWeiter();
        });
        shell->Commands().Call(befehl);
        SetModalDialogDriver(nullptr);
    }
    // Runs an output command; the dialog is looked at by `was` and then cancelled.
    void oeffne(const char* befehl, std::function<void(DlgFenOut&)> was)
    {
        SetModalDialogDriver([was](DialogWindow& d) {
            if (auto* dlg = dynamic_cast<DlgFenOut*>(&d))
                was(*dlg);
            d.EndDialog(0);
        });
        shell->Commands().Call(befehl);
        SetModalDialogDriver(nullptr);
    }
    std::string ordner;
    int gewartet = 0;
    TempFolder aus;
};

// A printed file kept beside the other pictures of the views' tests.
void behalte(const std::string& file, const std::string& name)
{
    std::filesystem::create_directories("views_artifacts");
    std::error_code ec;
    std::filesystem::copy_file(file, "views_artifacts/" + name, std::filesystem::copy_options::overwrite_existing, ec);
}

std::vector<std::string> namen(const DlgFenOut& d)
{
    std::vector<std::string> n;
    for (const auto& e : d.eintraege())
        n.push_back(e.cName);
    return n;
}

} // namespace

TEST_F(OutputDialogRun, SaveResultsWritesTheMapAsBmpAndTheTextByteForByte)
{
    TestErgebnis leer("ASCII", "mvk_Ascii", " \r\n ");
    TestErgebnis analyse("ANALYSE", "mvk_Analyse", zeilen(12, ""));
    TestAnsicht ohne(KartenArt::Poly, "POLY", "mvk_Scopes", false);
    TestAnsicht gitter(KartenArt::Gitter, "GITTER", "mvk_Grids", true);
    ordner = aus.path() + "out";
    std::filesystem::create_directories(ordner);
    std::vector<std::string> gelistet;
    ausgeben("PROSPEICHERG", [&](DlgFenOut& d) {
        gelistet = namen(d);
        EXPECT_TRUE(d.radios().empty());
        for (CheckBox* b : d.checkBoxen())
            b->Checked(true);
    });
    // Blank results and views that never drew are not listed; the main window neither.
    EXPECT_EQ(gelistet, (std::vector<std::string>{"mvk_Analyse", "mvk_Grids"}));
    EXPECT_EQ(state.gcPfadAusgabe, ordner + "/");
    std::string erwartet;
    for (int i = 1; i <= 12; ++i)
        erwartet += "Line " + std::to_string(i) + " of the result\r\n";
    EXPECT_EQ(readFile(ordner + "/mvk_Analyse.txt"), erwartet);
    QImage bild(QString::fromStdString(ordner + "/mvk_Grids.bmp"));
    ASSERT_FALSE(bild.isNull());
    EXPECT_EQ(bild.size(), QSize(1000, 1000));
    EXPECT_EQ(gitter.paints, 1);
    // The memory canvas's plain background, and a sub-grid outline in dark red somewhere.
    EXPECT_EQ(QColor(bild.pixel(500, 995)), QColor(GetRValue(state.gaFarben[3]), GetGValue(state.gaFarben[3]),
                                                   GetBValue(state.gaFarben[3])));
    EXPECT_EQ(sounds.back(), "SystemAsterisk");
    EXPECT_EQ(gewartet, 0);

    // Files that cannot be written (folders stand in their place): reported as a failure, not as
    // success, each file named.
    ordner = aus.path() + "voll";
    std::filesystem::create_directories(ordner + "/mvk_Analyse.txt");
    std::filesystem::create_directories(ordner + "/mvk_Grids.bmp");
    ausgeben("PROSPEICHERG", [&](DlgFenOut& d) {
        for (CheckBox* b : d.checkBoxen())
            b->Checked(true);
    });
    EXPECT_EQ(sounds.back(), "SystemHand");
    EXPECT_EQ(state.goDlgMsg->getFehler(), "Saving the file \"" + ordner + "/mvk_Analyse.txt\" failed. The file cannot be "
                                           "written: Is a directory.\r\nSaving the file \"" + ordner + "/mvk_Grids.bmp\" failed. "
                                           "The file cannot be written: Is a directory.");

    // Cancelling the folder choice ends the dialog without a message.
    ordner.clear();
    const size_t vorher = sounds.size();
    ausgeben("PROSPEICHERG", [&](DlgFenOut& d) { d.checkBoxen().front()->Checked(true); });
    EXPECT_EQ(sounds.size(), vorher);
}

namespace {

// Files of this process may grow to 1 KiB only, for a scope (a write past it fails with EFBIG; the
// signal that would end the process is ignored meanwhile).
class KleineDateien {
public:
    KleineDateien()
    {
        _bGesetzt = ::getrlimit(RLIMIT_FSIZE, &_vorher) == 0;
        struct rlimit klein = _vorher;
        klein.rlim_cur = 1024;
        _pSignal = ::signal(SIGXFSZ, SIG_IGN);
        _bGesetzt = _bGesetzt && ::setrlimit(RLIMIT_FSIZE, &klein) == 0;
    }
    ~KleineDateien()
    {
        ::setrlimit(RLIMIT_FSIZE, &_vorher);
        ::signal(SIGXFSZ, _pSignal);
    }
    KleineDateien(const KleineDateien&) = delete;
    KleineDateien& operator=(const KleineDateien&) = delete;
    bool gesetzt() const { return _bGesetzt; }

private:
    struct rlimit _vorher {};
    void (*_pSignal)(int) = SIG_DFL;
    bool _bGesetzt = false;
};

// A folder that refuses the output's files in one way, for the time it lives; where it cannot be
// had, why() says why.
class VerweigerterOrdner {
public:
    enum class Weg { Grenze, VollePlatte, NurLesbar, Verschlossen };
    VerweigerterOrdner(Weg weg, const std::string& ordner) : _nWeg(weg), _cOrdner(ordner)
    {
        std::filesystem::create_directories(ordner);
        switch (weg) {
        case Weg::Grenze:
            // An old file, which stays as it was.
            writeFile(ordner + "/mvk_Analyse.txt", "old");
            break;
        case Weg::VollePlatte:
            _pPlatte = std::make_unique<filesystems::SmallDisk>(ordner);
            if (!_pPlatte->mounted())
                _cWarum = _pPlatte->why();
            else if (!_pPlatte->fill())
                _cWarum = "the small disk did not fill";
            break;
        case Weg::NurLesbar:
            if (!filesystems::ownMountNamespace(_cWarum))
                break;
            _bGemountet = ::mount("tmpfs", ordner.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
            if (!_bGemountet)
                _cWarum = std::string("mount a read-only tmpfs: ") + std::strerror(errno);
            break;
        case Weg::Verschlossen:
            if (::chmod(ordner.c_str(), 0555) != 0)
                _cWarum = std::string("chmod: ") + std::strerror(errno);
            break;
        }
    }
    ~VerweigerterOrdner()
    {
        if (_bGemountet)
            ::umount2(_cOrdner.c_str(), MNT_DETACH);
        if (_nWeg == Weg::Verschlossen)
            ::chmod(_cOrdner.c_str(), 0755);
    }
    VerweigerterOrdner(const VerweigerterOrdner&) = delete;
    VerweigerterOrdner& operator=(const VerweigerterOrdner&) = delete;
    const std::string& why() const { return _cWarum; }

private:
    Weg _nWeg;
    std::string _cOrdner;
    std::string _cWarum;
    std::unique_ptr<filesystems::SmallDisk> _pPlatte;
    bool _bGemountet = false;
};

} // namespace

// Every file the output could not save is named in the failure's message with the system's reason,
// in the program's language: a result text and a map (BMP), and the windows' pictures as GIF and as
// BMP. Where a file may grow no further (anyone; an old file stays as it was), on a full disk and on
// a read-only one (root: they deny root too), in a folder the user may not write (an ordinary user).
TEST_F(OutputDialogRun, EachFileNotSavedIsNamedWithTheSystemsReasonInTheProgramsLanguage)
{
    using Weg = VerweigerterOrdner::Weg;
    TestErgebnis analyse("ANALYSE", "mvk_Analyse", zeilen(400, "")); // some 12 KiB
    TestAnsicht gitter(KartenArt::Gitter, "GITTER", "mvk_Grids", true);
    enum class Wer { Jeder, Root, Benutzer };
    const struct {
        const char* name;
        Weg weg;
        Wer wer;
        const char* german; // the system's reason
        const char* english;
    } wege[] = {
        {"a file that may grow no further", Weg::Grenze, Wer::Jeder, "Datei zu groß", "File too large"},
        {"a full disk", Weg::VollePlatte, Wer::Root, "Kein Platz mehr auf dem Datenträger", "No space left on device"},
        {"a read-only disk", Weg::NurLesbar, Wer::Root, "Dateisystem nur lesbar", "Read-only file system"},
        {"a folder the user may not write", Weg::Verschlossen, Wer::Benutzer, "Keine Berechtigung", "Permission denied"},
    };
    const bool root = ::geteuid() == 0;
    int nummer = 0;
    for (const auto& w : wege) {
        if (w.wer != Wer::Jeder && (w.wer == Wer::Root) != root) {
            std::cout << "[  NOTE    ] " << w.name << ": " << (root ? "root writes there" : "for root only") << "\n";
            continue;
        }
        for (const bool deutsch : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (deutsch ? ", German" : ", English"));
            ordner = aus.path() + "weg" + std::to_string(++nummer);
            const VerweigerterOrdner verweigert(w.weg, ordner);
            if (!verweigert.why().empty() && !filesystems::rootIsAMountPoint()) {
                std::cout << "[  NOTE    ] " << w.name << " not run: " << filesystems::kRootNoMountPoint << "\n";
                break;
            }
            MVK_REQUIRE(verweigert.why().empty(), std::string(w.name) + ": " + verweigert.why());
            state.gcSprache = deutsch ? "ger" : "eng";
            shell->sprache();
            setlanguage(deutsch ? 1 : 2);
            // One line for each file, in the order of the dialog's rows.
            auto meldung = [&](std::initializer_list<const char*> dateien) {
                std::string text;
                for (const char* d : dateien) {
                    const std::string datei = "\"" + ordner + "/" + d + "\"";
                    text += (text.empty() ? "" : "\r\n") +
                            (deutsch ? "Die Datei " + datei + " konnte nicht gespeichert werden. Die Datei kann nicht "
                                                             "geschrieben werden: " + w.german + "."
                                     : "Saving the file " + datei + " failed. The file cannot be written: " + w.english + ".");
                }
                return text;
            };
            const struct {
                const char* befehl;
                bool bmp; // the windows' pictures as BMP files
                std::string erwartet;
            } laeufe[] = {
                {"PROSPEICHERG", false, meldung({"mvk_Analyse.txt", "mvk_Grids.bmp"})},
                {"PROSPEICHFEN", false, meldung({"mvk_MainWin.gif", "mvk_Analyse.gif", "mvk_Grids.gif"})},
                {"PROSPEICHFEN", true, meldung({"mvk_MainWin.bmp", "mvk_Analyse.bmp", "mvk_Grids.bmp"})},
            };
            for (const auto& lauf : laeufe) {
                SCOPED_TRACE(std::string(lauf.befehl) + (lauf.bmp ? " as BMP" : ""));
                std::unique_ptr<KleineDateien> klein;
                if (w.weg == Weg::Grenze) {
                    klein = std::make_unique<KleineDateien>();
                    ASSERT_TRUE(klein->gesetzt());
                }
                ausgeben(lauf.befehl, [&](DlgFenOut& d) {
                    if (lauf.bmp)
                        d.radios()[1]->Pressed(true);
                    for (CheckBox* b : d.checkBoxen())
                        b->Checked(true);
                });
                klein.reset();
                EXPECT_EQ(sounds.back(), "SystemHand");
                EXPECT_EQ(state.goDlgMsg->getFehler(), lauf.erwartet);
            }
            if (w.weg == Weg::Grenze) {
                EXPECT_EQ(readFile(ordner + "/mvk_Analyse.txt"), "old");
            }
        }
    }
    state.gcSprache = "eng";
    shell->sprache();
    setlanguage(2);
}

TEST_F(OutputDialogRun, SaveWindowsAsGifAndBmpThatADecoderReads)
{
    TestErgebnis analyse("ANALYSE", "mvk_Analyse", zeilen(3, ""));
    TestAnsicht gitter(KartenArt::Gitter, "GITTER", "mvk_Grids", true);
    ordner = aus.path();
    for (bool gif : {true, false}) {
        std::vector<std::string> gelistet;
        ausgeben("PROSPEICHFEN", [&](DlgFenOut& d) {
            gelistet = namen(d);
            ASSERT_EQ(d.radios().size(), 2u);
            EXPECT_TRUE(d.radios()[0]->Pressed());
            if (!gif)
                d.radios()[1]->Pressed(true);
            for (CheckBox* b : d.checkBoxen())
                b->Checked(true);
        });
        EXPECT_EQ(gelistet, (std::vector<std::string>{"mvk_MainWin", "mvk_Analyse", "mvk_Grids"}));
        EXPECT_EQ(sounds.back(), "SystemAsterisk");
        for (const std::string& n : gelistet) {
            const std::string datei = aus.path() + n + (gif ? ".gif" : ".bmp");
            QImageReader r(QString::fromStdString(datei));
            EXPECT_EQ(r.format(), gif ? QByteArray("gif") : QByteArray("bmp")) << datei;
            const QImage bild = r.read();
            EXPECT_FALSE(bild.isNull()) << datei << " " << r.errorString().toStdString();
            EXPECT_GT(bild.width(), 100);
            // ImageMagick, where installed, reads the same file.
            MVK_REQUIRE(mvkHaveProgram("identify"), "ImageMagick's identify");
            {
                QProcess p;
                p.start("identify", {QString::fromStdString(datei)});
                p.waitForFinished(wholeWin::kGuardMs);
                EXPECT_EQ(p.exitCode(), 0) << datei;
            }
        }
    }
}

// What a person sees of the dialog's list, in pixels of its client area from the top left corner.
struct ListenBild {
    int nHoehe = 0;                 // the client area's height
    std::vector<int> aKnopfUnten;   // each button's distance from the bottom edge
    std::vector<int> aBoxOben;      // each check box's top
    std::vector<int> aRadioOben;    // each radio button's top
};
ListenBild listenBild(DlgFenOut& d)
{
    QWidget* w = widgetOf(d);
    ListenBild a;
    a.nHoehe = w->height();
    auto oben = [w](const QWidget* c) { return c->mapTo(w, QPoint(0, 0)).y(); };
    for (const Window* b : {d.oCCSelectHilfe, d.oCCSelectAbbrechen, d.oCCSelectWeiter}) {
        const QWidget* k = widgetOf(*b);
        a.aKnopfUnten.push_back(w->height() - (oben(k) + k->height()));
    }
    for (const CheckBox* b : d.checkBoxen())
        a.aBoxOben.push_back(oben(widgetOf(*b)));
    for (const RadioButton* r : d.radios())
        a.aRadioOben.push_back(oben(widgetOf(*r)));
    return a;
}

// The dialog grows by 19 pixels per row less one, in mode 1 by 43 more for the two radio buttons
// (and in modes 0, 2 and 3 by no more); the buttons keep the distance from the bottom edge that
// they have in the dialog without rows; check box i stands at 19 i - 18 from the top, the GIF radio
// button at 19 x rows + 6, the BMP one 19 pixels lower. With one, two and three rows in each mode.
TEST_F(OutputDialogRun, TheListGrowsTheDialogAtTheTopByItsRows)
{
    ListenBild leer;
    bool gesehen = false;
    oeffne("PRODRUCKERG", [&](DlgFenOut& d) {
        EXPECT_TRUE(d.eintraege().empty());
        leer = listenBild(d);
        gesehen = true;
    });
    ASSERT_TRUE(gesehen);
    ASSERT_EQ(leer.aKnopfUnten.size(), 3u);
    // Rows: the growth in modes 0 to 3, the GIF radio button's top.
    const struct {
        int zeilen, wachstum[4], gifOben;
    } faelle[] = {{1, {18, 61, 18, 18}, 25}, {2, {37, 80, 37, 37}, 44}, {3, {56, 99, 56, 56}, 63}};
    const char* befehle[] = {"PRODRUCKFEN", "PROSPEICHFEN", "PRODRUCKERG", "PROSPEICHERG"};
    // Windows with a result: modes 0 and 1 list the main window before them, modes 2 and 3 only them.
    std::vector<std::unique_ptr<TestErgebnis>> fenster;
    for (const auto& f : faelle) {
        for (int modus : {0, 1, 2, 3}) {
            SCOPED_TRACE("mode " + std::to_string(modus) + ", " + std::to_string(f.zeilen) + " rows");
            if (modus == 2)
                fenster.push_back(std::make_unique<TestErgebnis>("R" + std::to_string(f.zeilen), "mvk_R", "a result"));
            ListenBild a;
            oeffne(befehle[modus], [&](DlgFenOut& d) {
                EXPECT_EQ(static_cast<int>(d.eintraege().size()), f.zeilen);
                a = listenBild(d);
            });
            EXPECT_EQ(a.nHoehe, leer.nHoehe + f.wachstum[modus]);
            EXPECT_EQ(a.aKnopfUnten, leer.aKnopfUnten);
            std::vector<int> boxen;
            for (int i = 1; i <= f.zeilen; ++i)
                boxen.push_back(19 * i - 18);
            EXPECT_EQ(a.aBoxOben, boxen);
            EXPECT_EQ(a.aRadioOben, modus == 1 ? (std::vector<int>{f.gifOben, f.gifOben + 19}) : std::vector<int>{});
        }
    }
}

// Mode 2 with a 150-line result, printed to a PDF file: the pages are what the line grid gives.
// The text of each page of a PDF file (pdftotext, one entry per page).
QStringList pdfSeiten(const std::string& pdf)
{
    QProcess text;
    text.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    text.waitForFinished(wholeWin::kGuardMs);
    QStringList seiten = QString::fromUtf8(text.readAllStandardOutput()).split(QChar('\f'));
    if (!seiten.isEmpty() && seiten.back().trimmed().isEmpty())
        seiten.removeLast();
    return seiten;
}

// The numbers of the result lines ("Line n of the result") on a page, top to bottom.
std::vector<int> zeilenNummern(const QString& seite)
{
    std::vector<int> n;
    const QRegularExpression line(QStringLiteral("Line (\\d+) of the result"));
    for (auto it = line.globalMatch(seite); it.hasNext();)
        n.push_back(it.next().captured(1).toInt());
    return n;
}

// A printed result read back from the PDF file: every line once and in order, page 1 three lines
// shorter than the later pages, "Seite n" under page n, and a text that fills its last page
// exactly ends there.
TEST_F(OutputDialogRun, PrintedResultHoldsEveryLineOnceWithPageNumbers)
{
    MVK_REQUIRE(mvkHaveProgram("pdftotext") && mvkHaveProgram("pdfinfo"), "pdftotext and pdfinfo (poppler-utils)");
    auto drucke = [&](int lines, bool quer, const std::string& name) {
        TestErgebnis analyse("ANALYSE", "mvk_Analyse", zeilen(lines, ""));
        const std::string pdf = aus.path() + name;
        SetPrinterSetupDriver([&](PrintingDevice& d) {
            d.PdfFile(pdf);
            d.Orientation = quer ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            return true;
        });
        ausgeben("PRODRUCKERG", [&](DlgFenOut& d) {
            ASSERT_EQ(d.checkBoxen().size(), 1u);
            EXPECT_TRUE(d.checkBoxen()[0]->Checked()); // a single row is ticked at once
        });
        EXPECT_EQ(sounds.back(), "SystemAsterisk");
        EXPECT_TRUE(std::filesystem::exists(pdf));
        behalte(pdf, "printed_result_" + name);
        return pdfSeiten(pdf);
    };
    for (bool quer : {false, true}) {
        SCOPED_TRACE(quer ? "landscape" : "portrait");
        const QStringList seiten = drucke(150, quer, quer ? "landscape.pdf" : "portrait.pdf");
        ASSERT_GE(seiten.size(), 3);
        std::vector<int> alle;
        std::vector<std::size_t> proSeite;
        for (int i = 0; i < seiten.size(); ++i) {
            const std::vector<int> n = zeilenNummern(seiten[i]);
            proSeite.push_back(n.size());
            alle.insert(alle.end(), n.begin(), n.end());
            EXPECT_TRUE(seiten[i].contains(QRegularExpression(QString("\\bSeite %1\\b").arg(i + 1))))
                << "page " << i + 1;
            EXPECT_EQ(seiten[i].contains("Result ANALYSE"), i == 0) << "title on page 1 only";
        }
        std::vector<int> erwartet(150);
        std::iota(erwartet.begin(), erwartet.end(), 1);
        EXPECT_EQ(alle, erwartet);
        EXPECT_EQ(proSeite[0] + 3, proSeite[1]);

        // Exactly two pages' worth: two pages; one line more: a third.
        const int voll = static_cast<int>(proSeite[0] + proSeite[1]);
        EXPECT_EQ(drucke(voll, quer, "full.pdf").size(), 2);
        EXPECT_EQ(drucke(voll + 1, quer, "over.pdf").size(), 3);
    }
}

// Three ticked windows printed in one run into a PDF file: every window's pages reach the one
// file, in the order of the rows, none overwriting another.
TEST_F(OutputDialogRun, PrintOfSeveralWindowsGoesIntoOnePdf)
{
    TestErgebnis analyse("ANALYSE", "mvk_Analyse", zeilen(3, ""));
    TestAnsicht gitter(KartenArt::Gitter, "GITTER", "mvk_Gitter", true);
    TestAnsicht shift(KartenArt::Shift, "SHIFT", "mvk_Shifts", true);
    const std::string pdf = aus.path() + "three.pdf";
    SetPrinterSetupDriver([&](PrintingDevice& d) {
        d.PdfFile(pdf);
        return true;
    });
    std::vector<std::string> gelistet;
    ausgeben("PRODRUCKERG", [&](DlgFenOut& d) {
        gelistet = namen(d);
        for (CheckBox* b : d.checkBoxen())
            b->Checked(true);
    });
    ASSERT_EQ(gelistet.size(), 3u);
    EXPECT_EQ(sounds.back(), "SystemAsterisk");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    behalte(pdf, "printed_three_windows.pdf");
    for (const char* tool : {"pdfinfo", "pdftotext"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            if (qgetenv("CI") == "true")
                FAIL() << tool << " (poppler-utils) is missing";
            GTEST_SKIP() << tool << " (poppler-utils) is missing";
        }
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf)});
    info.waitForFinished(wholeWin::kGuardMs);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+3\\b")));
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(pdf), "-"});
    text.waitForFinished(wholeWin::kGuardMs);
    const QStringList seiten = QString::fromUtf8(text.readAllStandardOutput()).split(QChar('\f'));
    ASSERT_GE(seiten.size(), 3);
    // Each page carries its window's caption as its title, in the order of the rows.
    std::vector<std::string> titel;
    for (int i = 0; i < 3; ++i)
        for (const char* c : {"Result ANALYSE", "Map GITTER", "Map SHIFT"})
            if (seiten[i].contains(c))
                titel.push_back(c);
    std::vector<std::string> erwartet;
    for (const std::string& n : gelistet)
        erwartet.push_back(n == "mvk_Analyse" ? "Result ANALYSE" : n == "mvk_Gitter" ? "Map GITTER" : "Map SHIFT");
    EXPECT_EQ(titel, erwartet);
}

// Mode 0: the main window as the only row, ticked at once; a map view printed through the drawing
// context on the page.
TEST_F(OutputDialogRun, PrintWindowsListsTheMainWindowFirst)
{
    std::vector<std::string> gelistet;
    const std::string pdf = aus.path() + "windows.pdf";
    SetPrinterSetupDriver([&](PrintingDevice& d) {
        d.PdfFile(pdf);
        return true;
    });
    ausgeben("PRODRUCKFEN", [&](DlgFenOut& d) {
        gelistet = namen(d);
        EXPECT_TRUE(d.checkBoxen()[0]->Checked());
        EXPECT_FALSE(widgetOf(d)->windowIcon().isNull()); // the program's icon
    });
    EXPECT_EQ(gelistet, (std::vector<std::string>{"mvk_MainWin"}));
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(sounds.back(), "SystemAsterisk");

    // A PDF file that cannot be written: the print is reported as failed, not as done.
    SetPrinterSetupDriver([&](PrintingDevice& d) {
        d.PdfFile(aus.path()); // a folder
        return true;
    });
    ausgeben("PRODRUCKFEN", [&](DlgFenOut&) {});
    EXPECT_EQ(sounds.back(), "SystemHand");
    EXPECT_EQ(state.goDlgMsg->getFehler(),
              "Saving the file \"" + aus.path() + "\" failed. The file cannot be written: Is a directory.");

    TestAnsicht gitter(KartenArt::Shift, "SHIFT", "mvk_Shifts", true);
    const std::string karte = aus.path() + "map.pdf";
    SetPrinterSetupDriver([&](PrintingDevice& d) {
        d.PdfFile(karte);
        return true;
    });
    ausgeben("PRODRUCKERG", [&](DlgFenOut&) {});
    EXPECT_EQ(gitter.paints, 1);
    EXPECT_TRUE(std::filesystem::exists(karte));
    behalte(karte, "printed_shift_map.pdf");
    EXPECT_EQ(sounds.back(), "SystemAsterisk");
}

// Saving a map as BMP onto a disk that fills part way (a 256 KiB file system for a 3 MB picture):
// reported as a failure, and no part of a file is left behind.
TEST_F(OutputDialogRun, SavingAMapOntoAFullDiskReportsTheFailureAndLeavesNoFile)
{
    MVK_REQUIRE(::geteuid() == 0, "root's right to mount a small file system");
    // Mounted in a mount namespace of the test process's own: nothing outside sees it, and it goes
    // with the process (in a chroot, where that cannot be had, the test skips).
    std::string warum;
    if (!filesystems::ownMountNamespace(warum) && !filesystems::rootIsAMountPoint())
        GTEST_SKIP() << warum;
    MVK_REQUIRE(warum.empty(), warum);
    ordner = aus.path() + "klein";
    std::filesystem::create_directories(ordner);
    const bool mounted = ::mount("tmpfs", ordner.c_str(), "tmpfs", 0, "size=256k") == 0;
    MVK_REQUIRE(mounted, "a small tmpfs mounted at " + ordner);
    {
        TestAnsicht gitter(KartenArt::Gitter, "GITTER", "mvk_Grids", true);
        ausgeben("PROSPEICHERG", [&](DlgFenOut& d) {
            for (CheckBox* b : d.checkBoxen())
                b->Checked(true);
        });
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(ordner))
        left.push_back(e.path().filename().string());
    ::umount2(ordner.c_str(), MNT_DETACH);
    EXPECT_EQ(sounds.back(), "SystemHand") << "the failure was not reported";
    EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << left.front();
}

// Every folder choice of the program -- the output dialog's, the file-tools dialog's for the
// protocol folder, the shell's -- refuses a choice that is not exactly one existing folder with a
// warning in the program's language, naming a name that is no folder; the dialog stays open until
// the user cancels, and nothing is chosen.
TEST_F(OutputDialogRun, EveryFolderChoiceWarnsInTheProgramsLanguage)
{
    const std::string fehlt = aus.path() + "nicht-da";
    for (const char* n : {"a", "b"})
        std::filesystem::create_directories(aus.path() + n);
    state.gcPfadAusgabe = aus.path() + "a/";
    // Each choice runs its dialog and gives what it chose ("" for nothing).
    const std::pair<const char*, std::function<std::string()>> wahlen[] = {
        {"output dialog",
         [&] {
             const std::string vorher = state.gcPfadAusgabe;
             ausgeben("PROSPEICHFEN", [](DlgFenOut&) {});
             return state.gcPfadAusgabe == vorher ? std::string() : state.gcPfadAusgabe;
         }},
        {"protocol folder of the file tools",
         [&] {
             std::string feld;
             SetModalDialogDriver([&](DialogWindow& d) {
                 auto& dlg = dynamic_cast<DlgEditor&>(d);
                 dlg.oDCEditProto->TextValue(aus.path() + "a/");
                 dlg.oCCButSuchProtoPath->Click();
                 feld = dlg.oDCEditProto->TextValue();
                 dlg.EndDialog(0);
             });
             shell->proEditorEinstellen();
             SetModalDialogDriver(nullptr);
             return feld == aus.path() + "a/" ? std::string() : feld;
         }},
        {"shell", [&] { return shell->getFolder(); }},
    };
    const struct {
        const char* sprache;
        std::string keinOrdner, mehrere;
    } sprachen[] = {{"ger", fehlt + "\r\nist kein vorhandener Ordner. Bitte genau einen Ordner wählen.",
                     "Bitte genau einen Ordner wählen."},
                    {"eng", fehlt + "\r\nis not an existing folder. Please choose one folder.", "Please choose one folder."}};
    for (const auto& s : sprachen) {
        state.gcSprache = s.sprache;
        for (const auto& [name, waehle] : wahlen) {
            for (const bool zwei : {false, true}) {
                SCOPED_TRACE(std::string(name) + ", " + s.sprache + (zwei ? ", two folders" : ", no folder"));
                bool offen = false, gesehen = false;
                SetFileDialogDriver([&](FileDialogView& v) {
                    gesehen = true;
                    if (zwei)
                        v.Choose({aus.path() + "a", aus.path() + "b"});
                    else
                        v.Choose({fehlt});
                    v.Accept();
                    offen = v.IsOpen();
                    v.Reject();
                });
                boxes.clear();
                EXPECT_EQ(waehle(), "");
                EXPECT_TRUE(gesehen);
                EXPECT_TRUE(offen);
                EXPECT_EQ(boxes, std::vector<std::string>{zwei ? s.mehrere : s.keinOrdner});
            }
        }
    }
    EXPECT_FALSE(std::filesystem::exists(fehlt));
}

// The window manager that tests/graphics/withWindowManager.sh started beside this test (a child of
// the same shell), or 0.
pid_t eigenerFensterManager()
{
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string pid, name, zustand;
        long eltern = 0;
        if (stat >> pid >> name >> zustand >> eltern && name == "(twm)" && eltern == ::getppid())
            return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}

// Holds the window manager (stopped) until the hold ends (weiter(), or the end of the hold). It is
// held only once the window given has been framed and the window manager has done all it was asked
// (wholeWin::waitForFrame), so that it is idle: one stopped while it holds the X server for itself
// (as it does while it frames or gives back a window) would stop every other client with it, the
// test included. It goes on from a thread of its own, so that it always goes on: at the latest
// after kHaltGuardMs, the hang guard of a hold, above any one wait made while it holds (each up to
// the guard time) and below the test's time limit. A hold that ended by that guard and not by the
// test is a failure of its own: what the test saw after it is not what a held window manager gives.
class FensterManagerHalt {
public:
    static constexpr int kHaltGuardMs = 2 * wholeWin::kGuardMs;
    FensterManagerHalt(pid_t pid, const QWidget* gerahmt) : _pid(pid)
    {
        EXPECT_TRUE(wholeWin::waitForFrame(gerahmt)) << "no frame before the window manager is held";
        EXPECT_EQ(::kill(_pid, SIGSTOP), 0);
        _faden = std::thread([this] {
            std::unique_lock<std::mutex> lock(_m);
            _abgelaufen = !_cv.wait_for(lock, std::chrono::milliseconds(kHaltGuardMs), [this] { return _ende; });
            ::kill(_pid, SIGCONT);
        });
    }
    ~FensterManagerHalt()
    {
        weiter();
        _faden.join();
        EXPECT_FALSE(_abgelaufen) << "the window manager went on by the hold's hang guard (" << kHaltGuardMs
                                  << " ms), not when the test let it go";
    }
    // The window manager goes on (at once).
    void weiter()
    {
        {
            std::lock_guard<std::mutex> lock(_m);
            _ende = true;
        }
        _cv.notify_all();
    }
    FensterManagerHalt(const FensterManagerHalt&) = delete;
    FensterManagerHalt& operator=(const FensterManagerHalt&) = delete;

private:
    pid_t _pid;
    std::mutex _m;
    std::condition_variable _cv;
    bool _ende = false;
    bool _abgelaufen = false; // written by the thread before it ends, read after the join
    std::thread _faden;
};

// Under a window manager the picture of a window comes from the screen: a window that lies over
// the one being saved when the output dialog raises it must not be in its picture. Result windows
// in one place, each opened over the one before; saved in list order, each is raised from under the
// later ones. The window manager is held from when the output starts until the output waits for
// the first window, as a busy one would be: it raises that window only after the output has asked
// and looked. The output waits for each window until the screen shows it on top, however long a
// busy machine takes. Each saved picture's client area is the window's own content.
TEST_F(OutputDialogRun, EachSavedWindowPictureShowsItsOwnWindowUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_output_xvfb)";
    const pid_t twm = eigenerFensterManager();
    MVK_REQUIRE(twm > 0, "twm started by withWindowManager.sh");
    // Each window shows its own mark, in lines of its own length.
    const char* marken = "#@%";
    std::vector<std::unique_ptr<TestErgebnis>> fenster;
    for (int i = 0; i < 3; ++i) {
        std::string text;
        for (int z = 0; z <= i * 3; ++z)
            text += std::string(static_cast<size_t>(10 + 12 * i), marken[i]) + "\r\n";
        fenster.push_back(std::make_unique<TestErgebnis>("R" + std::to_string(i), "mvk_R" + std::to_string(i), text));
        fenster.back()->fenster()->Origin(POINT{200, 300});
        ASSERT_TRUE(wholeWin::waitForFrame(widgetOf(*fenster.back()->fenster())));
    }
    fenster.back()->fenster()->ToTop();
    ASSERT_TRUE(WaitForWindowOnScreen(*fenster.back()->fenster(), wholeWin::kGuardMs))
        << "the last window never came on top";

    std::unique_ptr<FensterManagerHalt> halt;
    int gewartetAuf = 0;
    DlgFenOut::setAufSchirmWarten([&](const Window& w) {
        if (++gewartetAuf == 1 && halt) {
            // The first window, asked for while the window manager is held: still covered once the
            // X server and the toolkit have handled what was asked before.
            EXPECT_EQ(&w, fenster.front()->fenster());
            EXPECT_TRUE(xInputHandled());
            EXPECT_FALSE(WaitForWindowOnScreen(w, 0)) << "the first window lay on top before it was raised";
            halt->weiter();
        }
        return WaitForWindowOnScreen(w, wholeWin::kGuardMs);
    });
    ordner = aus.path();
    ausgeben("PROSPEICHFEN", [&](DlgFenOut& d) {
        ASSERT_EQ(d.radios().size(), 2u);
        d.radios()[1]->Pressed(true); // BMP
        for (size_t i = 0; i < d.eintraege().size(); ++i)
            d.checkBoxen()[i]->Checked(d.eintraege()[i].cName != "mvk_MainWin");
        halt = std::make_unique<FensterManagerHalt>(twm, widgetOf(d));
    });
    halt.reset();
    EXPECT_EQ(gewartetAuf, 3) << "the output did not wait for each window";
    EXPECT_EQ(sounds.back(), "SystemAsterisk");
    for (size_t i = 0; i < fenster.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        QWidget* w = widgetOf(*fenster[i]->fenster());
        const std::string datei = ordner + "mvk_R" + std::to_string(i) + ".bmp";
        const QImage bild(QString::fromStdString(datei));
        ASSERT_FALSE(bild.isNull());
        const wholeWin::Frame rahmen = wholeWin::frameNow(w);
        ASSERT_EQ(bild.size(), rahmen.outer.size());
        const QImage client = bild.copy(QRect(rahmen.client.topLeft() - rahmen.outer.topLeft(), w->size()))
                                  .convertToFormat(QImage::Format_RGB32);
        // The window's own content as it draws it now (a text caret may blink in between: a few
        // pixels at most).
        const QImage eigen = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int abweichend = 0;
        for (int y = 0; y < client.height(); ++y)
            for (int x = 0; x < client.width(); ++x)
                abweichend += client.pixel(x, y) != eigen.pixel(x, y) ? 1 : 0;
        EXPECT_LT(abweichend, 40) << "the picture does not show the window's own content";
        if (i == 0)
            behalte(datei, "saved_window_from_under_two.bmp");
    }
}

// A ticked window that the window manager never brings on top (held while the output runs) beside
// one that lies on top already: the one is saved or printed, the other is not, no picture of the
// window over it is taken in its place, and the run is reported as failed. Both windows on the
// screen, and both partly off its right edge, where the covered one is covered as far as the
// screen shows it.
TEST_F(OutputDialogRun, AWindowThatNeverComesOnTopIsNeitherSavedNorPrintedUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_output_xvfb)";
    const pid_t twm = eigenerFensterManager();
    MVK_REQUIRE(twm > 0, "twm started by withWindowManager.sh");
    MVK_REQUIRE(mvkHaveProgram("pdftotext") && mvkHaveProgram("pdfinfo"), "pdftotext and pdfinfo (poppler-utils)");
    // The covered window first, the one over it in the same place (away from the shell's middle,
    // where the output dialog stands).
    TestErgebnis unten("UNTEN", "mvk_Unten", "under\r\nunder\r\nunder\r\n");
    TestErgebnis oben("OBEN", "mvk_Oben", "over\r\n");
    auto obenAuf = [&] {
        oben.fenster()->ToTop();
        ASSERT_TRUE(WaitForWindowOnScreen(*oben.fenster(), wholeWin::kGuardMs)) << "the upper window never came on top";
        ASSERT_FALSE(WaitForWindowOnScreen(*unten.fenster(), 0)) << "the lower window is not covered";
    };
    // Both result windows ticked, the main window not; the window manager held from then on until
    // the output has ended (at most the guard time).
    std::unique_ptr<FensterManagerHalt> halt;
    auto beideAnkreuzen = [&](DlgFenOut& d) {
        for (size_t i = 0; i < d.eintraege().size(); ++i)
            d.checkBoxen()[i]->Checked(d.eintraege()[i].cName != "mvk_MainWin");
        halt = std::make_unique<FensterManagerHalt>(twm, widgetOf(d));
    };
    // The output's wait for a window: the upper one lies on top and comes on the screen, however
    // long a busy machine takes. The lower one cannot come on top while the window manager is held:
    // the screen is looked at once the X server and the toolkit have handled what the output asked
    // of them (the raise goes to the held window manager and waits there).
    DlgFenOut::setAufSchirmWarten([&](const Window& w) {
        if (&w != unten.fenster())
            return WaitForWindowOnScreen(w, wholeWin::kGuardMs);
        return xInputHandled() && WaitForWindowOnScreen(w, 0);
    });

    for (const int links : {900, 1100}) {
        SCOPED_TRACE(links == 900 ? "on the screen" : "partly off the right edge");
        for (TestErgebnis* f : {&unten, &oben}) {
            f->fenster()->Origin(POINT{links, 60});
            ASSERT_TRUE(wholeWin::waitForFrame(widgetOf(*f->fenster())));
        }
        const wholeWin::Frame rahmen = wholeWin::frameNow(widgetOf(*oben.fenster()));
        ASSERT_EQ(rahmen.outer.right() >= widgetOf(*oben.fenster())->screen()->geometry().right(), links == 1100);
        obenAuf();
        ordner = aus.path() + std::to_string(links) + "/";
        std::filesystem::create_directories(ordner);
        ausgeben("PROSPEICHFEN", [&](DlgFenOut& d) {
            d.radios()[1]->Pressed(true); // BMP
            beideAnkreuzen(d);
        });
        halt.reset();
        EXPECT_EQ(sounds.back(), "SystemHand");
        EXPECT_EQ(state.goDlgMsg->getFehler(), "Saving the file \"" + ordner + "mvk_Unten.bmp\" failed. The window did "
                                               "not come on top on the screen: its picture would show what lies over it.");
        const QImage bild(QString::fromStdString(ordner + "mvk_Oben.bmp"));
        EXPECT_EQ(bild.size(), rahmen.outer.size());
        EXPECT_FALSE(std::filesystem::exists(ordner + "mvk_Unten.bmp"));

        // The window manager raises the lower window once it goes on; the upper one goes on top again
        // after that.
        ASSERT_TRUE(wholeWin::windowManagerCaughtUp());
        obenAuf();
        const std::string pdf = ordner + "windows.pdf";
        SetPrinterSetupDriver([&](PrintingDevice& d) {
            d.PdfFile(pdf);
            return true;
        });
        ausgeben("PRODRUCKFEN", beideAnkreuzen);
        halt.reset();
        EXPECT_EQ(sounds.back(), "SystemHand");
        EXPECT_EQ(state.goDlgMsg->getFehler(), shell->spr(1));
        const QStringList seiten = pdfSeiten(pdf);
        ASSERT_EQ(seiten.size(), 1);
        EXPECT_TRUE(seiten[0].contains("Result OBEN"));
        EXPECT_FALSE(seiten[0].contains("Result UNTEN"));
        ASSERT_TRUE(wholeWin::windowManagerCaughtUp()); // with what it was held from
    }
}

namespace {

// A map view as the program's map views are: a window of its own that shows the sub-grid map of
// the nested sample file on its backing bitmap, registered as a graphic view.
class SchirmKarte : public GChildAppWindow, public WerkzeugFenster, public GrafikAnsicht {
public:
    SchirmKarte() : GChildAppWindow(nullptr), _lauf(KartenArt::Gitter)
    {
        ladeNested(_lauf);
        Caption("Map GITTER");
        Size(SIZE{360, 300});
        Show();
        state.goWinShell->registerChild(this, "GITTER", 1, "mvk_Grids", 2);
    }
    ~SchirmKarte() override { state.goWinShell->removeChild(this); }
    Window* fenster() override { return this; }
    Window* ansichtFenster() override { return this; }
    bool isPainted() const override { return _lauf.isPainted(); }
    void paintAuf(Graphics& g) override { zeichne(g); }
    void paint() override
    {
        if (zeichne(*_oGraphics))
            ++paints;
    }
    void butBeenden() override {}
    int paints = 0;

private:
    bool zeichne(Graphics& g)
    {
        KartenFenster f(_lauf);
        f.lSichtbar = IsVisible();
        f.texte = kKartenTexte;
        return kartenPaint(f, g).lGezeichnet;
    }
    KartenLauf _lauf;
};

// Moves a framed top-level window so that the window manager's frame has its top left corner at
// `ecke` in screen pixels, as the X server has it. Each move is made from the frame as it has
// settled (the window manager may place the window once more after a move, a busy one late), until
// the frame stands there; false only when the frame is gone or does not get there within the guard
// time.
bool rahmenNach(QWidget* w, QPoint ecke)
{
    QElapsedTimer wache;
    wache.start();
    for (;;) {
        const wholeWin::Frame f = wholeWin::waitForFrame(w);
        if (f.isNull())
            return false;
        if (f.outer.topLeft() == ecke)
            return true;
        if (wache.elapsed() >= wholeWin::kGuardMs)
            return false;
        w->move(w->pos() + ecke - f.outer.topLeft());
    }
}

} // namespace

// A map window partly outside the screen (its caption above it, off the right, the left or the
// bottom edge; and at each of the top and right edges exactly, one pixel off and one pixel inside)
// lies on top where the screen shows it: it is saved beside a result window on the screen, and the
// run is reported as done. Its picture is the whole framed window: what the screen shows of it
// comes from the screen (the window manager's frame, the map), what the screen cannot show is the
// window's own picture in its place -- the map's own pixels where its client area lies off the
// screen, the caption strip with the window's title, left-aligned, where the frame does -- and no
// part of it is black.
TEST_F(OutputDialogRun, AWindowPartlyOffTheScreenIsSavedWithItsOwnPictureThereUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_output_xvfb)";
    // The output takes a window's picture once the screen shows it on top and the window manager
    // has done what it was asked before (raising the window, drawing its frame), however long a
    // busy machine takes: the picture is then what a person sees.
    DlgFenOut::setAufSchirmWarten([](const Window& w) {
        return WaitForWindowOnScreen(w, wholeWin::kGuardMs) && wholeWin::windowManagerCaughtUp() &&
               WaitForWindowOnScreen(w, wholeWin::kGuardMs);
    });
    TestErgebnis ergebnis("ERGEBNIS", "mvk_Analyse", "a result\r\n");
    ergebnis.fenster()->Origin(POINT{40, 60});
    ASSERT_TRUE(wholeWin::waitForFrame(widgetOf(*ergebnis.fenster())));
    SchirmKarte karte; // registered last: raised last, it stays on top after each run
    QWidget* w = widgetOf(karte);
    ASSERT_TRUE(QTest::qWaitFor([&] { return karte.paints > 0; }, wholeWin::kGuardMs)) << "the map was never drawn";
    ASSERT_TRUE(rahmenNach(w, QPoint(300, 200)));
    const wholeWin::Frame erst = wholeWin::frameNow(w);
    ASSERT_TRUE(erst.hasCaption());
    const int ueberClient = erst.client.top() - erst.outer.top(); // caption and border above the client area
    const QRect schirm = w->screen()->geometry();
    const int rechts = schirm.right() + 1 - erst.outer.width(); // the frame's right edge on the screen's
    const QRgb streifen = w->palette().color(QPalette::Highlight).rgb();

    const struct {
        const char* name;
        QPoint ecke; // the frame's top left corner
    } faelle[] = {
        {"on the screen", {300, 200}},
        {"caption above the screen", {300, -ueberClient}},
        {"top edge exactly at the screen's", {300, 0}},
        {"one pixel above the screen", {300, -1}},
        {"one pixel inside the top edge", {300, 1}},
        {"120 pixels off the right edge", {rechts + 120, 200}},
        {"right edge exactly at the screen's", {rechts, 200}},
        {"one pixel off the right edge", {rechts + 1, 200}},
        {"one pixel inside the right edge", {rechts - 1, 200}},
        {"80 pixels off the left edge", {-80, 200}},
        {"60 pixels below the screen", {300, schirm.bottom() + 1 - erst.outer.height() + 60}},
    };
    ordner = aus.path();
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ASSERT_TRUE(rahmenNach(w, fall.ecke)) << "the window manager did not place the frame there";
        for (const char* n : {"mvk_Analyse.bmp", "mvk_Grids.bmp"})
            std::filesystem::remove(ordner + n);
        const size_t vorher = sounds.size();
        ausgeben("PROSPEICHFEN", [&](DlgFenOut& d) {
            ASSERT_EQ(d.radios().size(), 2u);
            d.radios()[1]->Pressed(true); // BMP: the pixels as taken
            for (size_t i = 0; i < d.eintraege().size(); ++i)
                d.checkBoxen()[i]->Checked(d.eintraege()[i].cName != "mvk_MainWin");
        });
        // Both windows saved, the run reported as done, no failure text.
        EXPECT_EQ(std::vector<std::string>(sounds.begin() + static_cast<long>(vorher), sounds.end()),
                  std::vector<std::string>{"SystemAsterisk"});
        EXPECT_EQ(state.goDlgMsg->getErfolg(), shell->spr(18));
        EXPECT_TRUE(std::filesystem::exists(ordner + "mvk_Analyse.bmp"));
        // The success box at the top left of the screen goes, and the screen shows the window as it
        // did when it was saved: its own content wherever the screen shows it. The box goes once the
        // window manager has handled its showing: one that handles the showing of a box already
        // withdrawn maps it all the same, outside any frame, where it covers the window unpainted.
        ASSERT_TRUE(wholeWin::windowManagerCaughtUp());
        state.goDlgMsg->hideErfolg();
        state.goDlgMsg->hideFehler();
        ASSERT_TRUE(WaitForWindowOnScreen(karte, wholeWin::kGuardMs)) << "the screen does not show the map window again";
        const QImage bild =
            QImage(QString::fromStdString(ordner + "mvk_Grids.bmp")).convertToFormat(QImage::Format_RGB32);
        if (bild.isNull()) {
            ADD_FAILURE() << "the map window was not saved";
            continue;
        }
        const wholeWin::Frame r = wholeWin::frameNow(w);
        ASSERT_EQ(r.outer.topLeft(), fall.ecke);
        if (bild.size() != r.outer.size()) {
            ADD_FAILURE() << "a picture of " << bild.width() << "x" << bild.height() << " of a frame of "
                          << r.outer.width() << "x" << r.outer.height();
            continue;
        }
        // What a person sees: the screen where it shows the window, the window's own content where
        // the client area is off the screen, the caption strip where the frame is. The screen is
        // looked at until it shows that (the boxes just hidden may still stand over the frame until
        // the X server has repainted there), at most the guard time.
        int anders = 0, ausserhalb = 0, schwarz = 0, rahmenAusserhalb = 0, rahmenStreifen = 0;
        QRect titel; // the title's letters in the off-screen caption
        const auto vergleiche = [&] {
            anders = ausserhalb = schwarz = rahmenAusserhalb = rahmenStreifen = 0;
            titel = QRect();
            const QImage eigen = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage gezeigt = w->screen()
                                       ->grabWindow(0, r.outer.x() - schirm.x(), r.outer.y() - schirm.y(),
                                                    r.outer.width(), r.outer.height())
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < bild.height(); ++y)
                for (int x = 0; x < bild.width(); ++x) {
                    const QPoint p = r.outer.topLeft() + QPoint(x, y);
                    const QRgb b = bild.pixel(x, y) & 0xffffff;
                    if (schirm.contains(p)) {
                        anders += b != (gezeigt.pixel(x, y) & 0xffffff) ? 1 : 0;
                        continue;
                    }
                    ++ausserhalb;
                    schwarz += b == 0 ? 1 : 0;
                    if (r.client.contains(p)) {
                        const QPoint c = p - r.client.topLeft();
                        anders += b != (eigen.pixel(c) & 0xffffff) ? 1 : 0;
                    } else {
                        ++rahmenAusserhalb;
                        if (b == (streifen & 0xffffff))
                            ++rahmenStreifen;
                        else if (y < ueberClient)
                            titel |= QRect(x, y, 1, 1);
                    }
                }
            return anders < 8;
        };
        (void)QTest::qWaitFor(vergleiche, wholeWin::kGuardMs);
        EXPECT_LT(anders, 8) << "pixels that show neither the screen nor the window's own content";
        EXPECT_EQ(schwarz, 0) << "black where the screen cannot show the window (" << ausserhalb << " pixels off it)";
        EXPECT_GE(rahmenStreifen, rahmenAusserhalb * 8 / 10) << "the frame off the screen is not the caption strip";
        if (fall.ecke.y() == -ueberClient) {
            // The whole caption off the screen: the strip with the title in it, at its left end.
            ASSERT_FALSE(titel.isNull()) << "no title in the caption strip";
            EXPECT_GE(titel.left(), 2);
            EXPECT_LE(titel.left(), 14);
            EXPECT_LT(titel.right(), bild.width() / 2);
            EXPECT_NEAR(titel.center().y(), ueberClient / 2, 3);
            behalte(ordner + "mvk_Grids.bmp", "saved_window_caption_above_the_screen.bmp");
        }
        if (fall.ecke.x() == rechts + 120)
            behalte(ordner + "mvk_Grids.bmp", "saved_window_off_the_right_edge.bmp");
    }
}
