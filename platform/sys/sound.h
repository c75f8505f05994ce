// Named system sounds through a sound sink. The desktop has no registry of Windows sound names, so
// the default sink knows the three names the program plays and sounds the desktop's beep for
// them; the tests put a sink of their own in its place.
#pragma once

#include "platform/sys/wintypes.h"

#include <functional>
#include <string>

constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_ALIAS = 0x10000;

// A sink plays a named sound without waiting and tells whether it could.
using SoundSink = std::function<bool(const std::string& name)>;
// A tone sink sounds a tone of the frequency (Hz) for the duration (ms).
using ToneSink = std::function<void(DWORD frequency, DWORD milliseconds)>;

// Plays a system sound by name (flags as Windows takes them; only aliases are supported).
// FALSE when the sound cannot be played.
BOOL PlaySoundA(const std::string& name, DWORD flags);
// Sounds a plain tone; never waits for a sound server.
BOOL Beep(DWORD frequency, DWORD milliseconds);

// The sinks used when no test sink is set; the application object puts the desktop's beep here.
void SetDefaultSoundSinks(SoundSink sound, ToneSink tone);
// Test seams: they take precedence over the defaults; an empty function removes them again.
void SetSoundSink(SoundSink sink);
void SetToneSink(ToneSink sink);
