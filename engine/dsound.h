#pragma once

#include <cstdint>

#include "engine/wave_format.h"

namespace turnova {

// Result codes of the sound output service: 0 is success, failures have the top bit set.
using HRESULT = std::int32_t;

constexpr HRESULT hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_UNSUPPORTED = hresult(0x80004001);
constexpr HRESULT DSERR_GENERIC = hresult(0x80004005);
constexpr HRESULT DSERR_NOAGGREGATION = hresult(0x80040110);
constexpr HRESULT DSERR_OUTOFMEMORY = hresult(0x8007000E);
constexpr HRESULT DSERR_INVALIDPARAM = hresult(0x80070057);
constexpr HRESULT DSERR_ALLOCATED = hresult(0x8878000A);
constexpr HRESULT DSERR_CONTROLUNAVAIL = hresult(0x8878001E);
constexpr HRESULT DSERR_INVALIDCALL = hresult(0x88780032);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = hresult(0x88780046);
constexpr HRESULT DSERR_BADFORMAT = hresult(0x88780064);
constexpr HRESULT DSERR_NODRIVER = hresult(0x88780078);
constexpr HRESULT DSERR_ALREADYINITIALIZED = hresult(0x88780082);
constexpr HRESULT DSERR_BUFFERLOST = hresult(0x88780096);
constexpr HRESULT DSERR_OTHERAPPHASPRIO = hresult(0x887800A0);
constexpr HRESULT DSERR_UNINITIALIZED = hresult(0x887800AA);

// Buffer capabilities.
constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr std::uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr std::uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr std::uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;

constexpr std::uint32_t DSBPLAY_LOOPING = 0x1;
constexpr std::uint32_t DSSCL_PRIORITY = 2;

// Volume in hundredths of a decibel, pan, and playback rate limits of a secondary buffer.
constexpr std::int32_t DSBVOLUME_MIN = -10000;
constexpr std::int32_t DSBVOLUME_MAX = 0;
constexpr std::int32_t DSBPAN_LEFT = -10000;
constexpr std::int32_t DSBPAN_RIGHT = 10000;
constexpr std::uint32_t DSBFREQUENCY_MIN = 100;
constexpr std::uint32_t DSBFREQUENCY_MAX = 200000;
// The largest secondary buffer, in bytes.
constexpr std::uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// The buffer description in its 20-byte form.
struct DSBUFFERDESC {
  std::uint32_t dwSize = 20;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwBufferBytes = 0;
  std::uint32_t dwReserved = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
};

}  // namespace turnova
