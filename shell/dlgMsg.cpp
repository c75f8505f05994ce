// The message service.
#include "shell/dlgMsg.h"

#include "foundation/language.h"
#include "foundation/programState.h"
#include "foundation/systemFunc.h"
#include "platform/gui/winapi.h"

#include <algorithm>

namespace {

constexpr int kSekunden = 15;
constexpr int kBreite = 300;

std::string text(const std::vector<std::string>& t, size_t n) { return n >= 1 && n <= t.size() ? t[n - 1] : std::string(); }

// After a message the boxes are stacked again a few times: a box shown for the first time gets
// its frame from the window manager only after it was placed, and the boxes below it would
// otherwise cover its lower edge by the frame's height.
constexpr std::uintptr_t kStapelTimer = 2;
constexpr UINT kStapelTakt = 150;
constexpr int kStapelMal = 20;

// A box's picture: the bitmap of the picture's resource at the picture's own size; a missing
// picture leaves the box without one.
BoxPicture boxBild(const ResourcePicture& picture)
{
    if (!picture.isValid())
        return {};
    return BoxPicture::bitmap(":/art/" + picture.name() + ".bmp", picture.width(), picture.height());
}

std::vector<DlgMsg*>& dienste()
{
    static std::vector<DlgMsg*> all;
    return all;
}

} // namespace

DlgMsg::DlgMsg()
{
    sprache();
    _cSprache = state.gcSprache;
    auto box = [](const std::string& caption, const ResourcePicture& picture) {
        return std::make_unique<WaitBox>(nullptr, caption, std::nullopt, kSekunden, kBreite, boxBild(picture), true,
                                         true, true, 0);
    };
    _oBoxFehler = box(text(_aTexte, 1), BmpFehler());
    _oBoxErfolg = box(text(_aTexte, 2), BmpErfolg());
    _oBoxHinweis = box(text(_aTexte, 3), BmpHinweis());
    dienste().push_back(this);
}

DlgMsg::~DlgMsg()
{
    destroy();
    auto& all = dienste();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (state.goDlgMsg == this)
        state.goDlgMsg = nullptr;
}

DlgMsg& DlgMsg::sprache()
{
    _aTexte = getSprachFileText("DLGMSG");
    return *this;
}

void DlgMsg::spracheGeaendert()
{
    if (state.gcSprache != _cSprache) {
        sprache();
        _cSprache = state.gcSprache;
        // The boxes' captions follow the language too: a box never speaks another language than
        // the program.
        size_t n = 1;
        for (WaitBox* b : {_oBoxFehler.get(), _oBoxErfolg.get(), _oBoxHinweis.get()}) {
            if (b != nullptr && n <= _aTexte.size() && _aTexte[n - 1] != "-")
                b->setCaption(_aTexte[n - 1]);
            ++n;
        }
    }
}

void DlgMsg::zeige(WaitBox* box, std::string& last, const std::string& newText, WaitBox* second,
                   WaitBox* third, const std::string& sound)
{
    if (box == nullptr)
        return;
    if (!box->IsVisible() || last != newText) {
        box->textValue(newText);
        last = newText;
    }
    box->resetTimer();
    // Top left of the screen, on top, without taking the focus; the other visible boxes below.
    int y = 10;
    for (WaitBox* b : {box, second, third}) {
        if (b == nullptr || (b != box && !b->IsVisible()))
            continue;
        SetWindowPos(b->Handle(), HWND_TOP, 10, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        RECT r{};
        GetWindowRect(b->Handle(), &r);
        y += r.bottom - r.top;
    }
    _aStapel = {box, second, third};
    _nStapelMal = kStapelMal;
    SetTimer(box->Handle(), kStapelTimer, kStapelTakt, &DlgMsg::stapelTakt);
    ton(sound);
}

void DlgMsg::stapelTakt(HWND hwnd, UINT /*message*/, std::uintptr_t id, DWORD /*time*/)
{
    for (DlgMsg* d : dienste()) {
        if (std::find_if(d->_aStapel.begin(), d->_aStapel.end(),
                         [hwnd](WaitBox* b) { return b != nullptr && b->Handle() == hwnd; }) == d->_aStapel.end())
            continue;
        if (--d->_nStapelMal <= 0)
            KillTimer(hwnd, id);
        d->stapeln();
        return;
    }
    KillTimer(hwnd, id);
}

void DlgMsg::stapeln()
{
    // The order of the last message, each visible box right below the one above it.
    int y = 10;
    for (WaitBox* b : _aStapel) {
        if (b == nullptr || !b->IsVisible())
            continue;
        RECT r{};
        GetWindowRect(b->Handle(), &r);
        if (r.left != 10 || r.top != y)
            SetWindowPos(b->Handle(), nullptr, 10, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        y += r.bottom - r.top;
    }
}

DlgMsg& DlgMsg::meldungFehler(const std::string& newText, const std::string& sound, bool force)
{
    spracheGeaendert();
    if (!force && _lFehlerGezeigt)
        return *this;
    zeige(_oBoxFehler.get(), _cLetzterFehler, newText, _oBoxErfolg.get(), _oBoxHinweis.get(), sound);
    _lFehlerGezeigt = true;
    return *this;
}

DlgMsg& DlgMsg::meldungErfolg(const std::string& newText, const std::string& sound)
{
    spracheGeaendert();
    zeige(_oBoxErfolg.get(), _cLetzterErfolg, newText, _oBoxHinweis.get(), _oBoxFehler.get(), sound);
    return *this;
}

DlgMsg& DlgMsg::meldungHinweis(const std::string& newText, const std::string& sound)
{
    spracheGeaendert();
    zeige(_oBoxHinweis.get(), _cLetzterHinweis, newText, _oBoxErfolg.get(), _oBoxFehler.get(), sound);
    return *this;
}

bool DlgMsg::statusFehler(std::optional<bool> flag)
{
    if (flag)
        _lFehlerGezeigt = *flag;
    return _lFehlerGezeigt;
}

DlgMsg& DlgMsg::hideFehler()
{
    if (_oBoxFehler)
        _oBoxFehler->Hide();
    return *this;
}

DlgMsg& DlgMsg::hideErfolg()
{
    if (_oBoxErfolg)
        _oBoxErfolg->Hide();
    return *this;
}

DlgMsg& DlgMsg::hideHinweis()
{
    if (_oBoxHinweis)
        _oBoxHinweis->Hide();
    return *this;
}

DlgMsg& DlgMsg::destroy()
{
    for (WaitBox* b : _aStapel)
        if (b != nullptr && b->IsValid())
            KillTimer(b->Handle(), kStapelTimer);
    _aStapel = {};
    _oBoxFehler.reset();
    _oBoxErfolg.reset();
    _oBoxHinweis.reset();
    _aTexte.clear();
    if (state.goDlgMsg == this)
        state.goDlgMsg = nullptr;
    return *this;
}
