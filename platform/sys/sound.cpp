// Named sounds and tones.
#include "platform/sys/sound.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Each sink is a function-local static, built on first use; an empty one counts as not set.
SoundSink& soundSink()
{
    static SoundSink sink;
    return sink;
}

ToneSink& toneSink()
{
    static ToneSink sink;
    return sink;
}

SoundSink& defaultSoundSink()
{
    static SoundSink sink;
    return sink;
}

ToneSink& defaultToneSink()
{
    static ToneSink sink;
    return sink;
}

// The terminal bell, when there is a terminal; the desktop beep is the gui layer's matter.
void bell()
{
    // Only when stderr is a terminal; a redirected stderr gets no bell byte.
    if (::isatty(STDERR_FILENO) == 1) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

bool knownSound(const std::string& name)
{
    return name == "SystemHand" || name == "SystemAsterisk" || name == "SystemExclamation" ||
           name == "SystemQuestion" || name == "SystemDefault";
}

} // namespace

BOOL PlaySoundA(const std::string& name, DWORD flags)
{
    // Without SND_ALIAS, for example a file name, nothing plays.
    if ((flags & SND_ALIAS) == 0)
        return FALSE;
    // A test sink takes any name, known or not, and its answer is the result.
    if (soundSink())
        return soundSink()(name) ? TRUE : FALSE;
    // Names outside the five known ones fail before the default sink or bell.
    if (!knownSound(name))
        return FALSE;
    if (defaultSoundSink())
        return defaultSoundSink()(name) ? TRUE : FALSE;
    bell();
    return TRUE;
}

BOOL Beep(DWORD frequency, DWORD milliseconds)
{
    // Whatever the sink does, Beep returns TRUE on every path.
    if (toneSink()) {
        toneSink()(frequency, milliseconds);
        return TRUE;
    }
    if (defaultToneSink()) {
        defaultToneSink()(frequency, milliseconds);
        return TRUE;
    }
    bell();
    return TRUE;
}

void SetDefaultSoundSinks(SoundSink sound, ToneSink tone)
{
    // Passing empty functions makes both calls fall back to the terminal bell.
    defaultSoundSink() = std::move(sound);
    defaultToneSink() = std::move(tone);
}

void SetSoundSink(SoundSink sink) { soundSink() = std::move(sink); }
void SetToneSink(ToneSink sink) { toneSink() = std::move(sink); }
