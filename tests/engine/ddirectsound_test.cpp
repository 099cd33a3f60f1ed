/*
 * Tests the sound device layer: how DSCheck turns a result code into an exception, how devices are
 * listed and opened, and how a device owns and controls its buffers. A VirtualSoundBackend on a
 * VirtualScheduler stands in for the sound hardware. The scheduler is declared before the backend
 * and the backend before the device, so destruction runs the other way round and nothing outlives
 * what it was built on. Failures arrive as exceptions, which the tests catch to read the ErrorCode
 * or text.
 */
#include "engine/DDirectSound.h"

#include <gtest/gtest.h>

#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

struct CheckCase {
  HRESULT result;
  // The whole of what(): prefix, code in upper-case hexadecimal, a carriage return, then the text
  // for that code.
  std::string message;
};

class DSCheckMessages : public testing::TestWithParam<CheckCase> {};

TEST_P(DSCheckMessages, CarryTheCodeInHexadecimalThenTheText) {
  try {
    DSCheck(GetParam().result);
    FAIL() << "no error raised";
  } catch (const EDirectSoundError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
    EXPECT_EQ(error.ErrorCode, GetParam().result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DSCheckMessages,
    testing::Values(
        CheckCase{DSERR_NODRIVER,
                  "DirectSound call failed: 88780078\rNo sound driver is available for use"},
        CheckCase{DSERR_INVALIDPARAM,
                  "DirectSound call failed: 80070057\rAn invalid parameter was passed to the "
                  "returning function."},
        CheckCase{hresult(0x80001234),
                  "DirectSound call failed: 80001234\rUnrecognized error value."},
        // A success code other than 0 fails too, and shows without leading zeros.
        CheckCase{0x0878000A, "DirectSound call failed: 878000A\rUnrecognized error value."},
        CheckCase{1, "DirectSound call failed: 1\rUnrecognized error value."}));

TEST(DSCheck, ReturnsOnSuccess) { EXPECT_NO_THROW(DSCheck(DS_OK)); }

TEST(EnumerateDSDevices, ListsTheBackendsDevicesInOrderTheDefaultWithoutGuid) {
  VirtualScheduler scheduler;
  VirtualSoundBackend backend(scheduler, {{std::nullopt, "Primary Sound Driver", "virtual"},
                                          {"card1", "Card one", "virtual"}});
  TDSDevices devices;
  EnumerateDSDevices(backend, devices);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_FALSE(devices[0].Guid.has_value());
  EXPECT_EQ(devices[0].Description, "Primary Sound Driver");
  EXPECT_EQ(devices[1].Guid, "card1");
  EXPECT_EQ(devices[1].Description, "Card one");
  EXPECT_EQ(devices[1].Module, "virtual");
}

TEST(TDirectSound, WithoutTheSoundSystemRaisesTheLinkError) {
  VirtualScheduler scheduler;
  // The false at the end makes the backend behave as a machine without the sound system, so
  // opening fails although a default device is listed.
  VirtualSoundBackend backend(scheduler, {{std::nullopt, "Default", "virtual"}}, false);
  try {
    TDirectSound device(backend, std::nullopt, 0);
    FAIL() << "device created";
  } catch (const EDirectSoundLinkError& error) {
    EXPECT_STREQ(error.what(), "Couldn't link to DSOUND.DLL. Check your DirectSound installation.");
  }
}

TEST(TDirectSound, AnUnknownDeviceFailsWithNoDriver) {
  VirtualScheduler scheduler;
  VirtualSoundBackend backend(scheduler);
  try {
    TDirectSound device(backend, std::string("gone"), 0);
    FAIL() << "device created";
  } catch (const EDirectSoundError& error) {
    EXPECT_EQ(error.ErrorCode, DSERR_NODRIVER);
  }
}

class DeviceWithBuffers : public testing::Test {
 protected:
  DSBUFFERDESC Description(const WAVEFORMATEX& format, std::uint32_t bytes) {
    DSBUFFERDESC description;
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    description.dwBufferBytes = bytes;
    // Only the address is kept, so the format must live until the buffer has been created from
    // this description.
    description.lpwfxFormat = &format;
    return description;
  }

  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler};
  // One frame is 4 bytes here, so 4000 bytes are 1000 frames.
  WAVEFORMATEX format = PcmFormat(44100, 2, 16);
};

TEST_F(DeviceWithBuffers, DestroyingTheDeviceDestroysEveryRegisteredBuffer) {
  auto device = std::make_unique<TDirectSound>(backend, std::nullopt, 0);
  // Constructing a buffer registers it with the device, which deletes what is still registered
  // when it goes. That is why these come from bare new and have no delete here.
  auto* first = new TDirectSoundBuffer(*device, Description(format, 4000));
  auto* second = new TDirectSoundBuffer(*device, Description(format, 8000));
  EXPECT_EQ(device->Buffers(),
            (std::vector<TDirectSoundBuffer*>{&device->Primary(), first, second}));
  device->Primary().Play(DSBPLAY_LOOPING);
  EXPECT_EQ(backend.RunningStreams(), 1u);
  // The device frees the primary buffer and both channel buffers (the sanitizer build sees a
  // leak or a double free otherwise) and ends its stream.
  device.reset();
  EXPECT_EQ(backend.RunningStreams(), 0u);
}

TEST_F(DeviceWithBuffers, ABufferDeletedFirstLeavesTheList) {
  TDirectSound device(backend, std::nullopt, 0);
  auto* buffer = new TDirectSoundBuffer(device, Description(format, 4000));
  // The buffer's destructor has to take it off the list, or the device would delete it a second
  // time.
  delete buffer;
  EXPECT_EQ(device.Buffers(), (std::vector<TDirectSoundBuffer*>{&device.Primary()}));
}

TEST_F(DeviceWithBuffers, AFailedCreationLeavesNothingRegistered) {
  TDirectSound device(backend, std::nullopt, 0);
  // A consistent 32-bit float format: 2 channels of 4 bytes make 8 bytes a frame, and 44100 * 8 =
  // 352800 bytes a second. 8000 bytes are 1000 whole frames, so it is the format that is refused,
  // not the size.
  const WAVEFORMATEX floatFormat{3, 2, 44100, 352800, 8, 32, 0};
  EXPECT_THROW(TDirectSoundBuffer(device, Description(floatFormat, 8000)), EDirectSoundError);
  // Not a whole number of frames.
  EXPECT_THROW(TDirectSoundBuffer(device, Description(format, 4002)), EDirectSoundError);
  // The primary buffer alone remains. No destructor runs for an object whose constructor throws,
  // so a failed constructor must itself leave no entry behind.
  EXPECT_EQ(device.Buffers().size(), 1u);
}

TEST_F(DeviceWithBuffers, OutOfRangeControlsFailWithInvalidParameter) {
  TDirectSound device(backend, std::nullopt, 0);
  TDirectSoundBuffer buffer(device, Description(format, 4000));
  const auto code = [](auto call) {
    try {
      call();
    } catch (const EDirectSoundError& error) {
      return error.ErrorCode;
    }
    return DS_OK;
  };
  // Each value is one step outside its range: volume -10000 to 0, pan -10000 to 10000, frequency
  // 100 to 200000, position 0 to 3999 in a buffer of 4000 bytes.
  EXPECT_EQ(code([&] { buffer.SetVolume(1); }), DSERR_INVALIDPARAM);
  EXPECT_EQ(code([&] { buffer.SetVolume(-10001); }), DSERR_INVALIDPARAM);
  EXPECT_EQ(code([&] { buffer.SetPan(10001); }), DSERR_INVALIDPARAM);
  EXPECT_EQ(code([&] { buffer.SetPan(-10001); }), DSERR_INVALIDPARAM);
  EXPECT_EQ(code([&] { buffer.SetFrequency(99); }), DSERR_INVALIDPARAM);
  EXPECT_EQ(code([&] { buffer.SetFrequency(200001); }), DSERR_INVALIDPARAM);
  EXPECT_EQ(code([&] { buffer.SetCurrentPosition(4000); }), DSERR_INVALIDPARAM);
  // The limits themselves are accepted.
  EXPECT_EQ(code([&] {
              buffer.SetVolume(-10000);
              buffer.SetPan(10000);
              buffer.SetFrequency(100);
              buffer.SetFrequency(200000);
            }),
            DS_OK);
  EXPECT_EQ(buffer.GetVolume(), -10000);
  EXPECT_EQ(buffer.GetFrequency(), 200000u);
}

TEST_F(DeviceWithBuffers, ABufferWithoutVolumeControlRefusesVolume) {
  TDirectSound device(backend, std::nullopt, 0);
  DSBUFFERDESC description = Description(format, 4000);
  // With the control flags cleared even a volume in range is refused, and with a code other than
  // DSERR_INVALIDPARAM.
  description.dwFlags = 0;
  TDirectSoundBuffer buffer(device, description);
  try {
    buffer.SetVolume(-100);
    FAIL() << "volume set";
  } catch (const EDirectSoundError& error) {
    EXPECT_EQ(error.ErrorCode, DSERR_CONTROLUNAVAIL);
  }
}

TEST_F(DeviceWithBuffers, LockAcrossTheEndGivesTwoParts) {
  TDirectSound device(backend, std::nullopt, 0);
  TDirectSoundBuffer buffer(device, Description(format, 4000));
  void* first = nullptr;
  void* second = nullptr;
  std::uint32_t firstLength = 0;
  std::uint32_t secondLength = 0;
  // From offset 3000 there are 1000 bytes to the end, and the other 1000 wrap to offset 0. So
  // second points at the buffer's start and first lies 3000 bytes after it.
  buffer.Lock(3000, 2000, first, firstLength, second, secondLength, 0);
  EXPECT_EQ(firstLength, 1000u);
  EXPECT_EQ(secondLength, 1000u);
  EXPECT_EQ(static_cast<std::uint8_t*>(first) - static_cast<std::uint8_t*>(second), 3000);
  buffer.Unlock(first, firstLength, second, secondLength);
  EXPECT_THROW(buffer.Unlock(first, 4000, nullptr, 0), EDirectSoundError);
}

}  // namespace
}  // namespace turnova
