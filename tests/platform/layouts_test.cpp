// The program's dialog layouts: every file reads, and every form builds its controls inside itself.
#include "platform/gui/formWindow.h"
#include "platform/gui/window_qt.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Points the layout loader at the source tree's layout folder for each test, and sets it back to
// an empty folder afterwards.
class ProgramLayouts : public ::testing::Test
{
  protected:
    void SetUp() override { SetLayoutFolder(MVK_SOURCE_DIR "/resources/layouts/"); }
    void TearDown() override { SetLayoutFolder(""); }
};

TEST_F(ProgramLayouts, EveryLayoutReadsAndItsControlsLieInsideTheForm)
{
    const QStringList files =
        QDir(QStringLiteral(MVK_SOURCE_DIR "/resources/layouts")).entryList({QStringLiteral("*.layout")});
    // With no files the loop below would check nothing and pass, so an empty folder fails the test
    // instead.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        // chopped(7) drops the seven-character ".layout" suffix, so "about.layout" gives "about",
        // the name that Load and DialogWindow take.
        const std::string name = file.chopped(7).toStdString();
        FormLayout layout;
        std::string error;
        ASSERT_TRUE(FormLayout::Load(name, layout, error)) << error;
        // The name stored inside the file must match the file name, ignoring case.
        EXPECT_EQ(QString::fromStdString(layout.name).toLower().toStdString(), name);
        DialogWindow form(nullptr, name, false);
        const RECT canvas = form.CanvasArea();
        for (const LayoutControl& c : layout.controls) {
            Control* control = form.ControlByID(c.id);
            // The form must have built each control in the layout under that control's id, with
            // the class the layout names.
            ASSERT_NE(control, nullptr) << name << " " << c.id;
            EXPECT_STREQ(control->Kind(), c.className.c_str());
            const QRect g = widgetFromHwnd(control->Handle())->geometry();
            // The control's rectangle must lie inside the canvas: left and top at least zero, and
            // right and bottom no further than the canvas edges.
            EXPECT_GE(g.left(), 0) << name << " " << c.name;
            EXPECT_GE(g.top(), 0) << name << " " << c.name;
            EXPECT_LE(g.right(), canvas.right) << name << " " << c.name;
            EXPECT_LE(g.bottom(), canvas.bottom) << name << " " << c.name;
        }
    }
}

} // namespace
