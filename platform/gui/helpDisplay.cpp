/*
 * Shows an HTML help file in a QTextBrowser that is created on first use and kept through a
 * heap-allocated QPointer in _pViewer, so a deleted viewer reads back as null. The constructor
 * rewrites a ".chm" name to ".html". Show hands the request to the test sink when one is set.
 * Otherwise it checks the file, creates and wires the viewer once, loads the file only when
 * another source is shown, and scrolls to the keyword's anchor. Destroy deletes both the viewer
 * and its guard.
 */
#include "platform/gui/helpDisplay.h"
#include "platform/gui/shellOpen.h"
#include "platform/gui/window_qt.h"
#include "platform/sys/asciiCase.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {
std::function<void(const std::string&, const std::string&)>& sink()
{
    static std::function<void(const std::string&, const std::string&)> s;
    return s;
}

// The suffix test ignores case, and the name must be longer than ".chm", so "Help.CHM" becomes
// "Help.html" while ".chm" alone stays unchanged.
std::string htmlFileOf(const std::string& file)
{
    const std::string chm = ".chm";
    if (file.size() > chm.size()) {
        if (asciiLower(file.substr(file.size() - chm.size())) == chm)
            return file.substr(0, file.size() - chm.size()) + ".html";
    }
    return file;
}

// Esc closes the viewer, as in any viewer.
class EscCloses : public QObject
{
  public:
    explicit EscCloses(QWidget* viewer) : QObject(viewer), _viewer(viewer) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only a bare Esc closes the viewer; Shift+Esc and other combinations pass on to the
        // browser.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            _viewer->close();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    QWidget* _viewer;
};

QTextBrowser* viewerOf(void* p)
{
    // Null both when no viewer was ever made and when the viewer has been deleted.
    return p == nullptr ? nullptr : static_cast<QPointer<QTextBrowser>*>(p)->data();
}
} // namespace

HelpDisplay::HelpDisplay(const std::string& helpFile, Window* owner)
    : _cFile(htmlFileOf(helpFile)), _pOwner(owner)
{
}

HelpDisplay::~HelpDisplay()
{
    Destroy();
}

bool HelpDisplay::IsValid() const
{
    return QFileInfo(QString::fromStdString(_cFile)).isFile();
}

bool HelpDisplay::Show(const std::string& keyword)
{
    if (sink()) {
        sink()(_cFile, keyword);
        return true;
    }
    if (!IsValid())
        return false;
    QTextBrowser* viewer = viewerOf(_pViewer);
    if (viewer == nullptr) {
        viewer = new QTextBrowser;
        // Closing only hides the viewer, so the next Show reuses the same window and its guard.
        viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        // Links are not followed automatically. Local or scheme-less links load in the viewer, and
        // any other link goes to DesktopOpen.
        viewer->setOpenLinks(false);
        viewer->resize(700, 600);
        QObject::connect(viewer, &QTextBrowser::anchorClicked, viewer, [viewer](const QUrl& url) {
            if (url.isLocalFile() || url.scheme().isEmpty())
                viewer->setSource(url);
            else
                DesktopOpen(url.toString().toStdString());
        });
        viewer->installEventFilter(new EscCloses(viewer));
        QObject::connect(viewer, &QTextBrowser::sourceChanged, viewer,
                         [viewer]() { viewer->setWindowTitle(viewer->documentTitle()); });
        // Frees any earlier guard whose viewer is gone before the new guard replaces it.
        delete static_cast<QPointer<QTextBrowser>*>(_pViewer);
        _pViewer = new QPointer<QTextBrowser>(viewer);
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(QString::fromStdString(_cFile)).absoluteFilePath());
    // Compared without the fragment, so showing the same file again only scrolls and does not
    // reload.
    if (viewer->source().adjusted(QUrl::RemoveFragment) != url)
        viewer->setSource(url);
    if (!keyword.empty())
        viewer->scrollToAnchor(QString::fromStdString(keyword));
    viewer->show();
    viewer->raise();
    return true;
}

bool HelpDisplay::IsVisible() const
{
    const QTextBrowser* v = viewerOf(_pViewer);
    return v != nullptr && v->isVisible();
}

void HelpDisplay::Destroy()
{
    // Deletes the viewer first, which is null if it is already gone, and then its guard.
    delete viewerOf(_pViewer);
    delete static_cast<QPointer<QTextBrowser>*>(_pViewer);
    _pViewer = nullptr;
}

void SetHelpViewerSink(std::function<void(const std::string&, const std::string&)> s)
{
    sink() = std::move(s);
}
