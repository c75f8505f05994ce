// The help viewer: shows the program's HTML help file at the section of a keyword (the anchor of that
// name) in a window of its own.
#pragma once

#include "platform/gui/window.h"

#include <functional>
#include <string>

class HelpDisplay
{
  public:
    // The help file; a compiled-help name ("x.chm") stands for the HTML file beside it ("x.html").
    HelpDisplay(const std::string& helpFile, Window* owner = nullptr);
    HelpDisplay(const HelpDisplay&) = delete;
    HelpDisplay& operator=(const HelpDisplay&) = delete;
    virtual ~HelpDisplay();

    // TRUE when the help file exists.
    bool IsValid() const;
    const std::string& HelpFile() const { return _cFile; }
    // Kept for the program's calls; the viewer always shows HTML.
    void EnableHTMLHelp(bool on) { _lHtml = on; }
    // Shows the section of the keyword (empty: the start of the file). FALSE when the file is missing.
    bool Show(const std::string& keyword);
    // The viewer window is open.
    bool IsVisible() const;
    void Destroy();

  private:
    std::string _cFile;
    Window* _pOwner;
    bool _lHtml = true;
    void* _pViewer = nullptr;
};

// Test seam: receives every help request (file, keyword) in place of the viewer window. Null: none.
void SetHelpViewerSink(std::function<void(const std::string& file, const std::string& keyword)> sink);
