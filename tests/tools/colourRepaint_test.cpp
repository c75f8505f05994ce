// The tools window after new colours: its group frames are drawn again over the new background.
#include "classlib/gTransGroupBox.h"
#include "classlib/gTransPushButton.h"
#include "classlib/sysColors.h"
#include "platform/gui/application.h"
#include "platform/gui/window_qt.h"
#include "tests/tools/toolsWindowFixture.h"

#include <QImage>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        ApplicationExec(EXECWHILEEVENT);
}

// Pixels of the frame colours inside the group box's area of the tools window's picture.
int framePixels(const DtaCalcTools& tools, const Control& box, COLORREF color)
{
    WindowWidget* w = surfaceWidgetOf(tools);
    const QImage image = w->grab(w->clientRect()).toImage().convertToFormat(QImage::Format_RGB32);
    const auto* g = dynamic_cast<const GTransGroupBox*>(&box);
    const RECT r = controlRectInOwner(*g);
    int n = 0;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.top) + 100 && y < image.height(); ++y)
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.left) + 400 && x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += RGB(qRed(p), qGreen(p), qBlue(p)) == color ? 1 : 0;
        }
    return n;
}

} // namespace

TEST_F(ToolsWindowTest, GroupFramesSurviveNewColours)
{
    settle();
    Control* box = tools->control("GBOXANALYSE");
    ASSERT_NE(box, nullptr);
    const int vorher = framePixels(*tools, *box, GetSysColor(COLOR_BTNSHADOW));
    ASSERT_GT(vorher, 100);
    state.glFarbenGesetzt = true;
    state.gaFarben[1] = RGB(255, 255, 128);
    shell->farbenNeuAnAlle();
    settle();
    EXPECT_GT(framePixels(*tools, *box, GetSysColor(COLOR_BTNSHADOW)), vorher / 2);
}
