// The About window: DLGURHEBER_VO (layout) and DLGURHEBER. Product and version, the program's
// folders, the versions of the geodetic library and the graphics kit, the system, memory figures
// and the library's notice; a button to the maker's home page and one for an e-mail.
#pragma once

#include "platform/gui/formWindow.h"

#include <string>
#include <vector>

class DlgUrheber_vo : public DialogWindow {
public:
    explicit DlgUrheber_vo(Window* owner);
    PushButton* oCCUrheberInternet;
    PushButton* oCCUrheberEmail;
    PushButton* oCCUrheberOk;
    FixedText* oDCText1;
    FixedText* oDCText2;
    GroupBox* oDCGroupBox1;
    FixedIcon* oDCFixedIcon1;
    FixedText* oDCText5;
    MultiLineEdit* oDCMultiLineEdit;
};

// What the About text is made of (the window fills it from the system; tests give their own).
struct UrheberDaten {
    std::string cProgrammOrdner; // folder of the executable, ending in "/"
    std::string cUserPfad;
    std::string cDllVersion;
    double fGraphicsVersion = 0;
    std::string cRuntimeName;
    int nVoVersion = 0;
    std::string cSystem;
    double fMemTotal = 0; // bytes
    double fMemAvail = 0; // bytes
    double fMemLoad = 0;  // percent
    std::string cDisclaimer;
};

class DlgUrheber : public DlgUrheber_vo {
public:
    explicit DlgUrheber(Window* owner);
    void sprache();
    void urheberInternet();
    void urheberEmail();
    void urheberOk();
    const std::vector<std::string>& aSpr() const { return _aSpr; }

    // The About text: nine blocks (heading ":" CR LF, TAB value CR LF), an empty line, then the
    // notice without its first line, its second line as it is, the rest with "Pravix" replaced by
    // "Morvaskel" and wrapped to 50 columns.
    static std::string urheberText(const std::vector<std::string>& aSpr, const UrheberDaten& d);
    static UrheberDaten systemDaten();
    // The address of the maker's home page for the current language.
    static std::string heimSeite();
    static std::string mailAdresse();

private:
    std::vector<std::string> _aSpr;
};
