// DLGMSG: the program's message service. Three non-modal boxes, one each for errors, successes and
// notices; a message shows its box at the top left of the screen without taking the focus, stacks
// the other visible boxes below it and plays a system sound. Each box counts down 15 seconds in its
// caption and then hides. Held in state.goDlgMsg from the shell's construction to its close.
#pragma once

#include "classlib/waitBox.h"
#include "foundation/resources.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The pictures of the three boxes, each the program's bitmap of its name: 64 x 64 pixels, the error
// and success pictures in 256 colours, the notice picture in 24-bit colour.
class BmpFehler : public ResourcePicture {
public:
    BmpFehler() : ResourcePicture("bmpFehler") {}
};
class BmpErfolg : public ResourcePicture {
public:
    BmpErfolg() : ResourcePicture("bmpErfolg") {}
};
class BmpHinweis : public ResourcePicture {
public:
    BmpHinweis() : ResourcePicture("bmpHinweis") {}
};

class DlgMsg {
public:
    DlgMsg();
    ~DlgMsg();
    DlgMsg(const DlgMsg&) = delete;
    DlgMsg& operator=(const DlgMsg&) = delete;

    // An error; with lForce FALSE nothing happens once an error has been shown.
    DlgMsg& meldungFehler(const std::string& text, const std::string& sound = "SystemHand", bool force = true);
    DlgMsg& meldungErfolg(const std::string& text, const std::string& sound = "SystemAsterisk");
    DlgMsg& meldungHinweis(const std::string& text, const std::string& sound = "SystemExclamation");
    // The text last put into the error box ("xxx" before the first).
    const std::string& getFehler() const { return _cLetzterFehler; }
    // The texts last put into the success and notice boxes ("xxx" before the first).
    const std::string& getErfolg() const { return _cLetzterErfolg; }
    const std::string& getHinweis() const { return _cLetzterHinweis; }
    // With a value the error-shown flag takes it; returns the flag.
    bool statusFehler(std::optional<bool> flag = std::nullopt);
    DlgMsg& hideFehler();
    DlgMsg& hideErfolg();
    DlgMsg& hideHinweis();
    // Reloads the box captions' texts of the current language.
    DlgMsg& sprache();
    // Destroys the boxes and clears state.goDlgMsg.
    DlgMsg& destroy();

    // The boxes (tests, screenshots).
    WaitBox* boxFehler() const { return _oBoxFehler.get(); }
    WaitBox* boxErfolg() const { return _oBoxErfolg.get(); }
    WaitBox* boxHinweis() const { return _oBoxHinweis.get(); }
    const std::vector<std::string>& texte() const { return _aTexte; }

private:
    void zeige(WaitBox* box, std::string& last, const std::string& text, WaitBox* second, WaitBox* third,
               const std::string& sound);
    void spracheGeaendert();
    // Stacks the visible boxes again in the order of the last message (frames that came later).
    void stapeln();
    static void stapelTakt(HWND hwnd, UINT message, std::uintptr_t id, DWORD time);

    std::vector<std::string> _aTexte;
    bool _lFehlerGezeigt = false;
    std::string _cSprache;
    std::string _cLetzterFehler = "xxx";
    std::string _cLetzterErfolg = "xxx";
    std::string _cLetzterHinweis = "xxx";
    std::unique_ptr<WaitBox> _oBoxFehler;
    std::unique_ptr<WaitBox> _oBoxErfolg;
    std::unique_ptr<WaitBox> _oBoxHinweis;
    std::array<WaitBox*, 3> _aStapel{}; // the boxes in the order of the last message
    int _nStapelMal = 0;                 // stackings still to come
};
