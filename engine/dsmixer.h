#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/DDirectSound.h"
#include "engine/ThdTimer.h"
#include "engine/audioio.h"
#include "platform/scheduler.h"

namespace turnova {

class CueSend;
class MasterTap;
class TDSMixerChannel;

// Raised for an index outside a list.
class EListError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

enum TChannelNotification : int {
  cnPlay = 0,
  cnAdd = 1,
  cnRemove = 2,
  cnReschedule = 3,
  cnFadeStarted = 4,
};

// One output device and the channels that play on it. It opens the device at the first play,
// refills the channels' buffers every 250 ms, steps their fades every 100 ms and stops each
// channel when the end of its file is heard. Events name the channel as their sender.
class TDSMixer {
 public:
  using TNotifyEvent = std::function<void(TDSMixerChannel* Sender)>;
  using ErrorHandler = std::function<void(const std::exception&)>;

  // Raises "DirectShow is not installed." when the decoders are not available.
  TDSMixer(Scheduler& scheduler, SoundBackend& backend);
  virtual ~TDSMixer();
  TDSMixer(const TDSMixer&) = delete;
  TDSMixer& operator=(const TDSMixer&) = delete;

  std::uint16_t BitsPerSample();
  void SetBitsPerSample(std::uint16_t value);
  std::int32_t BufferLength() const { return BufferLength_; }
  void SetBufferLength(std::int32_t value);
  std::uint16_t NumChannels();
  void SetNumChannels(std::uint16_t value);
  std::uint32_t Frequency();
  void SetFrequency(std::uint32_t value);

  TNotifyEvent OnEndFade;
  TNotifyEvent OnStop;
  // Receives what a refill, fade step or stop raises inside a timer tick (the timer carries on)
  // and what stopping the remaining channels raises while the mixer is destroyed.
  void SetOnError(ErrorHandler handler);

  // The index of the system's default device, which is listed first.
  static constexpr int kDefaultDevice = 0;
  int DeviceCount();
  std::string GetDeviceName(int Index);
  void SelectDevice(int Index);
  void EnumerateDevices();
  void OpenDevice();
  // Closes the open device when another one has been selected since it opened and nothing plays
  // on it (see ReleaseIdleOutput): the next Play opens the selected device. A channel that plays
  // keeps its device.
  void MoveToSelectedDevice();
  // Closes the open device when no channel of the mixer plays (or is paused) on it and nothing
  // else (another mixer's channel heard in the headphones) writes into it: the stopped channels
  // let go of their buffers there.
  void ReleaseIdleOutput();
  // Why the open device stopped playing (its sound server or card went away), or nothing while
  // it plays or while no device is open.
  std::optional<std::string> OutputFailure();
  // Starts the output of a device that stopped playing again, on the same device; true once it
  // plays. Its channels' buffers are heard on from where the device stopped.
  bool RestartOutput();
  // Selects the device at Index and moves the open device's output there, with every buffer on
  // it: its channels are heard on from where they were. True once it plays there (with no
  // device open: at once). When it does not start there, the output goes back where it was.
  bool MoveOutputTo(int Index);
  // Whether the device at Index would play now (it is plugged in, its sound server answers).
  bool DeviceReady(int Index);
  // How often the open device ran dry (see SoundStream::Underruns); 0 while none is open.
  std::uint64_t OutputUnderruns();
  // What the mixer's device plays from now on, on whichever device it opens, feeds `tap` (none:
  // nothing). The tap must outlive the mixer or be taken back first.
  void SetTap(MasterTap* tap);

  // Opens the reader of a new channel. The timers go on meanwhile (see Scheduler::runBlocking):
  // an open that reads a long file from a slow disk, or scans it for its length, leaves what
  // plays refilled, faded and stopped as usual.
  std::unique_ptr<TAudioFileReader> OpenReader(const std::string& FileName);

  void ChannelNotify(TDSMixerChannel* Channel, int Kind);
  virtual void DoStop(TDSMixerChannel* Channel);
  virtual void DoEndFade(TDSMixerChannel* Channel);
  void FreeChannels();

  void RefillTick();
  void FadeTick();
  void StopCheck();

  // The system tick count in milliseconds.
  std::uint32_t Now() const { return scheduler_.tickCount(); }
  std::int32_t DeviceIndex() const { return DeviceIndex_; }
  std::uint32_t SegmentCount() const { return SegmentCount_; }
  const TDSDevices* Devices() const { return Devices_.get(); }
  TDirectSound* Output() { return Output_.get(); }
  const std::vector<TDSMixerChannel*>& Channels() const { return Channels_; }
  TThreadedTimer& RefillTimer() { return *RefillTimer_; }
  TThreadedTimer& FadeTimer() { return *FadeTimer_; }
  TThreadedTimer& StopTimer() { return *StopTimer_; }

 private:
  void CheckIndex(int Index);
  // Rewrites one value of the open device's primary format.
  void ChangePrimaryFormat(const std::function<void(WAVEFORMATEX&)>& change);

  Scheduler& scheduler_;
  SoundBackend& backend_;
  std::uint16_t BitsPerSample_ = 16;
  std::int32_t BufferLength_ = 3000;
  std::uint16_t NumChannels_ = 2;
  std::uint32_t Frequency_ = 44100;
  std::int32_t DeviceIndex_ = 0;
  // The index the open device was opened for.
  std::int32_t OpenIndex_ = 0;
  std::unique_ptr<TDSDevices> Devices_;
  std::unique_ptr<TDirectSound> Output_;
  std::vector<TDSMixerChannel*> Channels_;
  std::uint32_t SegmentCount_ = 12;
  std::unique_ptr<TThreadedTimer> RefillTimer_;
  std::unique_ptr<TThreadedTimer> FadeTimer_;
  std::unique_ptr<TThreadedTimer> StopTimer_;
  ErrorHandler onError_;
  MasterTap* tap_ = nullptr;
};

// Maps byte positions of a channel's output buffer back to media time: a ring of the last 100
// (position, time) pairs the channel wrote.
class TDSMixerChannelTime {
 public:
  static constexpr int kSlots = 100;

  void AddPosTime(std::int32_t Position, std::int32_t MediaTime);
  // The media time in ms of the audio at `Position`; raises "Internal Error: unable to
  // GetPosTime" when no pair brackets it.
  std::int32_t GetPosTime(std::int32_t Position) const;
  // The same, or nothing when no pair brackets `Position`.
  std::optional<std::int32_t> FindPosTime(std::int32_t Position) const;

  std::int32_t NextSlot = 0;
  std::array<std::int32_t, kSlots> Positions{};
  std::array<std::int32_t, kSlots> MediaTimes{};
};

// One audio file playing on one mixer, streamed into a looping buffer of the mixer's segment
// count of 250 ms segments. Create it with new; free it with Destroy() (or let its mixer do it).
class TDSMixerChannel {
 public:
  // Raises the reader's error for a file it cannot open and "Audio file is empty." for a file
  // shorter than 1 ms; no channel remains then.
  TDSMixerChannel(TDSMixer& Mixer, const std::string& FileName);
  TDSMixerChannel(const TDSMixerChannel&) = delete;
  TDSMixerChannel& operator=(const TDSMixerChannel&) = delete;

  // Stops the channel (OnStop when it was playing), frees it and unregisters it. A second
  // request while it is being destroyed does nothing.
  void Destroy();

  void Play();
  // As Play, but a channel that is not heard yet (stopped or paused) sounds its first frame only
  // once `OutputFrames` frames of its device's output have passed: a start exact to the frame.
  void PlayAfter(std::uint64_t OutputFrames);
  // For the next `OutputFrames` frames of its device's output the channel plays at `Value` Hz,
  // then at its own frequency again; nothing on a channel that is not heard.
  void Nudge(std::uint32_t Value, std::uint64_t OutputFrames);
  void Pause();
  void Stop();
  void Fade(std::int32_t Time, std::int32_t EndVolume);

  std::int32_t Volume();
  void SetVolume(std::int32_t value);
  void SetPan(std::int32_t value);
  std::uint32_t Frequency();
  void SetFrequency(std::uint32_t value);
  // A gain of the channel's own, in dB, on top of its volume and pan (it may lift the channel):
  // kept for the channel's life, whatever buffer it plays on.
  double GainDb() const { return GainDb_; }
  void SetGainDb(double value);
  // The frame of the file under the play cursor, exact to the frame; where no play cursor says
  // it (a stopped channel), the frame the next play starts from.
  double MediaFrame();
  // The frame rate of the output the channel is heard on.
  std::uint32_t OutputRate() { return Mixer_.Frequency(); }
  bool Loop() const { return Loop_; }
  void SetLoop(bool value);
  // The EQ and filter the channel is heard through, on its device and in the headphones; kept
  // for the channel's life, whatever buffer it plays on.
  const DeckEqSettings& Eq() const { return Eq_; }
  void SetEq(const DeckEqSettings& settings);
  // Key lock: the frequency changes the tempo only, the key stays the file's own. It applies to
  // what the next refills write; position, seek and the end stay those of the file's frames.
  bool KeyLock() const { return Reader_->KeyLock(); }
  void SetKeyLock(bool value);
  // The engine key lock shifts with; a change while it is on is heard at once.
  KeyLockEngine GetKeyLockEngine() const { return Reader_->GetKeyLockEngine(); }
  void SetKeyLockEngine(KeyLockEngine engine);
  // Heard on the device of `cue` as well (the headphones), at full volume whatever the
  // channel's, and in step with its own device; none: on its own device only.
  void SetCue(TDSMixer* cue);
  TDSMixer* Cue() const { return CueMixer_; }
  std::int32_t Position();
  void SetPosition(std::int32_t value);
  std::uint32_t PlayCursor();

  TDSMixer& Mixer() const { return Mixer_; }
  const std::string& FileName() const { return FileName_; }
  // Forgets the name only: the open file plays on, and whoever asks the name finds nothing.
  void ClearFileName() { FileName_.clear(); }
  std::uint32_t Duration() const { return Duration_; }
  bool Playing() const { return Playing_; }
  bool Paused() const { return Paused_; }
  bool Fading() const { return Fading_; }
  const WAVEFORMATEX& Format() const { return Format_; }
  const std::uint8_t* Staging() const { return Staging_.get(); }
  std::uint32_t BufferSize() const { return BufferSize_; }
  std::uint32_t SegmentSize() const { return SegmentSize_; }
  std::uint32_t SegmentsWritten() const { return SegmentsWritten_; }
  std::uint32_t EndTick() const { return EndTick_; }
  std::int32_t EndMediaTime() const { return EndMediaTime_; }
  const TDSMixerChannelTime& TimeRing() const { return *TimeRing_; }
  TDirectSoundBuffer* OutputBuffer() const { return OutputBuffer_.get(); }

  // A file so short that one buffer of it holds more of its passes than the time ring can
  // follow: the cursor's media time then comes from the bytes played, and the mixer stops it
  // only once the device has played it whole.
  bool ShortFile() const { return ShortFile_; }

  // Called by the mixer's timers.
  void FillBuffer();
  void FadeStep();
  // Whether the device has played to within `ms` of real time of the end the channel stops at
  // (or past it).
  bool EndHeardWithin(std::int32_t ms);
  // Times the end again from what the device has played so far.
  void RetimeEnd();
  // Lets go of the output buffer of a stopped channel, keeping its volume; the next Play makes
  // a new one on the mixer's device.
  void ReleaseOutput();

 private:
  ~TDSMixerChannel();
  void PrepareBuffer();
  void Prefill();
  void ScheduleStop();
  // Bytes the device has played since the last prefill.
  std::uint64_t PlayedBytes();
  // Whether the device has played everything written since the last prefill.
  bool RanDry();
  // Real milliseconds until the device has played up to `StopBytes_`; 0 once it has.
  std::int32_t RealMsToEnd();
  // Where the pass holding the played byte `played` ends, or nothing while that end is not yet
  // written.
  std::optional<std::uint64_t> PassEnd(std::uint64_t played) const;
  // Records that the file ends at byte `offset` of what was written since the last prefill.
  void NoteEnd(std::uint64_t offset);
  // The media time of the audio under the cursor, from the bytes played: for files so short that
  // the time ring no longer reaches back to the cursor.
  std::int32_t PlayedMediaTime();
  // Reads the rest of a segment from the file's start, as often as the file is shorter.
  // `streamOffset` is the segment's place in what was written since the last prefill; without
  // it the segment is read again and nothing is noted.
  std::uint32_t WrapToStart(std::uint32_t segmentStart, std::optional<std::uint64_t> streamOffset,
                            std::uint32_t got);
  // The headphones' copy of the output buffer follows it while it plays.
  void StartCue();
  void StopCue();
  // Copies a segment from the staging into the output buffer.
  void WriteSegment(std::uint32_t start);
  // Writes again, from the file, the segments the device has not reached yet, so a change of
  // key lock or of a key-locked frequency is heard within a segment instead of a whole buffer.
  // The first one crossfades from what it held.
  void RewriteAhead();
  // Sets the buffer's frequency and the reader's speed to match, now.
  void ApplyFrequency(std::uint32_t value);
  void ApplyPendingFrequency();

  TDSMixer& Mixer_;
  std::string FileName_;
  bool Loop_ = false;
  std::uint32_t Duration_ = 0;
  bool Paused_ = false;
  std::int32_t Volume_ = 0;
  double GainDb_ = 0;
  DeckEqSettings Eq_;
  bool Playing_ = false;
  WAVEFORMATEX Format_{};
  std::unique_ptr<std::uint8_t[]> Staging_;
  std::uint32_t BufferSize_ = 0;
  std::uint32_t SegmentSize_ = 0;
  std::uint32_t SegmentsWritten_ = 0;
  std::uint32_t EndTick_ = 0;
  std::int32_t EndMediaTime_ = 0;
  std::unique_ptr<TDSMixerChannelTime> TimeRing_;
  bool Destroying_ = false;
  bool Fading_ = false;
  std::uint32_t FadeStartTick_ = 0;
  std::uint32_t FadeEndTick_ = 0;
  std::int32_t FadeStartVolume_ = 0;
  std::int32_t FadeEndVolume_ = 0;
  std::unique_ptr<TAudioFileReader> Reader_;
  std::unique_ptr<TDirectSoundBuffer> OutputBuffer_;

  // What the buffer plays, counted in bytes from the last prefill (the same count as the
  // device's played bytes): where the file first ends, the length of one whole pass of it once
  // a second end was written (0 until then), and the end the channel is to stop at.
  std::optional<std::uint64_t> EndBytes_;
  std::uint64_t PassBytes_ = 0;
  std::optional<std::uint64_t> StopBytes_;
  // The media time (ms) the last prefill started from, and the same as a frame of the file.
  std::int32_t PrefillStartMs_ = 0;
  double PrefillStartFrame_ = 0;
  bool ShortFile_ = false;
  TDSMixer* CueMixer_ = nullptr;
  std::unique_ptr<TDirectSoundBuffer> CueBuffer_;
  std::unique_ptr<CueSend> CueSend_;
  // The file's media time each segment of the buffer was read from.
  std::vector<std::int64_t> SegmentStarts_;
  // Counts the stops, so a refill can tell that an event it raised stopped the channel.
  std::uint32_t Stops_ = 0;
  // A key-locked frequency change was stretched since the last refill; a later one waits in
  // PendingFrequency_ for the next refill, which applies it.
  bool RewroteSinceRefill_ = false;
  std::optional<std::uint32_t> PendingFrequency_;
};

}  // namespace turnova
