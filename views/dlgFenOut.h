// DLGFENOUT: the output dialog. It lists as check boxes the windows its mode can put out (the main
// window and the registered tool windows), and puts out the ticked ones: mode 0 prints windows,
// 1 saves their pictures as GIF or BMP files, 2 prints results (maps and result texts), 3 saves
// results (maps as 1000 x 1000 BMP files, result texts as text files). A save that leaves a file
// unsaved is reported as failed, each such file named with the reason: the writer's (the system's
// error in the program's language), a window that did not come on top, or a picture that could not
// be made.
#pragma once

#include "platform/gui/formWindow.h"
#include "views/outputLayout.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GrafikAnsicht;
class WerkzeugFenster;
class WinShell;

class DlgFenOut_vo : public DialogWindow {
public:
    explicit DlgFenOut_vo(Window* owner);
    PushButton* oCCSelectHilfe;
    PushButton* oCCSelectAbbrechen;
    PushButton* oCCSelectWeiter;
};

class DlgFenOut : public DlgFenOut_vo {
public:
    DlgFenOut(Window* owner, int modus);
    ~DlgFenOut() override;

    void selectAbbrechen();
    void selectHilfe();
    void selectWeiter();
    void Close(Event& event) override;
    void sprache();
    void formatFenOut();
    std::string getFolder();

    // One row: caption, window, file-name stem, kind (AUSGABEEINTRAG), and what the output needs.
    struct Eintrag {
        std::string cCaption;
        Window* oFenster = nullptr;
        std::string cName;
        int nArt = 1;
        GrafikAnsicht* oAnsicht = nullptr;  // graphic views
        MultiLineEdit* oErgebnis = nullptr; // result dialogs
    };
    int modus() const { return _nModus; }
    const std::vector<Eintrag>& eintraege() const { return _aEintraege; }
    const std::vector<CheckBox*>& checkBoxen() const { return _aCheckBoxen; }
    const std::vector<RadioButton*>& radios() const { return _aRadios; }

    // The wait after each row of a print (250 ms); tests put in their own.
    static void setWarten(std::function<void(int)> warten);
    // The wait for a raised window to show on top on the screen before its picture is taken
    // (WaitForWindowOnScreen: at most 2 s, then the window counts as not on top); tests put in
    // their own, so that a window manager slowed by a busy machine does not decide their outcome.
    static void setAufSchirmWarten(std::function<bool(const Window&)> warten);
    // Registers the dialog with the shell's four output commands.
    static void anmelden();

private:
    void verarbeiten();
    void warten(int ms);
    static bool aufSchirm(const Window& fenster);

    std::vector<std::string> _aTexte;
    int _nModus = 0;
    int _nAnzahl = 0;
    std::vector<Eintrag> _aEintraege;
    std::vector<CheckBox*> _aCheckBoxen;
    std::vector<RadioButton*> _aRadios;
    std::unique_ptr<RadioButtonGroup> _oRadioGruppe;
    std::vector<std::unique_ptr<Control>> _aBesitz; // the check boxes and radio buttons
};

// The result field of a result dialog (OERGEBNIS), null for any other window.
MultiLineEdit* ergebnisFeld(WerkzeugFenster* window);
