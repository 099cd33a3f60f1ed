/*
 * Ends this process's playback streams when the PulseAudio server moves them off the sink they
 * started on. A caller lists the streams before opening a new one and hands that list to Watch,
 * which finds the newcomer by comparison and registers its StreamHome. From then on a change event
 * makes Event ask for the stream's details, and Placed kills the stream if it has moved. Callers
 * hold the mainloop lock while they use the context or watched_, and sleep in Wait until a
 * callback signals them.
 */
#include "engine/pulse_watch.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <cstring>

namespace turnova {

// These run on the mainloop's thread with its lock held, so they use watched_ without locking.
// They must not call Wait, which would block the very loop it waits for.
struct PulseCallbacks {
  // Wakes Connect and Wait to test the context's state again; without it a lost connection would
  // leave them asleep.
  static void State(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
  }

  // A watched stream changed: the server tells no more, so its sink is asked for.
  static void Event(pa_context* context, pa_subscription_event_type_t event, std::uint32_t index,
                    void* self) {
    auto& watch = *static_cast<PulseWatch*>(self);
    // The subscription covers the sink inputs of every client on the server, so events for
    // unwatched streams are dropped here.
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT ||
        (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE ||
        !watch.watched_.contains(index)) {
      return;
    }
    if (pa_operation* asked = pa_context_get_sink_input_info(context, index, &Placed, self)) {
      pa_operation_unref(asked);
    }
  }

  // Where a watched stream plays now: moved off its sink, it is ended there at once, before
  // more than a moment of it is heard.
  static void Placed(pa_context* context, const pa_sink_input_info* info, int, void* self) {
    auto& watch = *static_cast<PulseWatch*>(self);
    if (info == nullptr) return;
    // Looked up afresh, since the stream may have been forgotten between the question and this
    // answer.
    const auto watched = watch.watched_.find(info->index);
    if (watched == watch.watched_.end() || !watched->second->NowOn(info->sink)) return;
    if (pa_operation* killed = pa_context_kill_sink_input(context, info->index, nullptr, nullptr)) {
      pa_operation_unref(killed);
    }
    watch.watched_.erase(watched);
  }

  struct Listing {
    pa_threaded_mainloop* loop;
    std::string process;
    PulseWatch::Streams streams;
  };
  static void Listed(pa_context*, const pa_sink_input_info* info, int eol, void* listing) {
    auto& found = *static_cast<Listing*>(listing);
    // The list ends with a call that carries no stream, with eol positive at the end and negative
    // on an error; either wakes the waiting caller.
    if (eol != 0 || info == nullptr) {
      pa_threaded_mainloop_signal(found.loop, 0);
      return;
    }
    const char* process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (process != nullptr && found.process == process) found.streams[info->index] = info->sink;
  }

  struct Sink {
    pa_threaded_mainloop* loop;
    std::optional<std::string> name;
  };
  static void SinkFound(pa_context*, const pa_sink_info* info, int eol, void* sink) {
    auto& found = *static_cast<Sink*>(sink);
    if (eol != 0 || info == nullptr) {
      pa_threaded_mainloop_signal(found.loop, 0);
      return;
    }
    found.name = info->name;
  }
};

PulseWatch::PulseWatch() {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) return;
  pa_threaded_mainloop_lock(loop_);
  Connect();
  pa_threaded_mainloop_unlock(loop_);
}

// Needs the lock held, off the mainloop's thread. Each request calls it first, so a context that
// failed is replaced at the next request.
bool PulseWatch::Connect() {
  if (context_ != nullptr) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return true;
    // The server went away (and may be back): what was watched went with it.
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    watched_.clear();
  }
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Sorvelo Turnova");
  if (context_ == nullptr) return false;
  pa_context_set_state_callback(context_, &PulseCallbacks::State, loop_);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  pa_context_state_t state;
  // Waiting releases the lock so the callbacks can run. The loop ends on READY, or on a failed or
  // terminated state.
  while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
         PA_CONTEXT_IS_GOOD(state)) {
    pa_threaded_mainloop_wait(loop_);
  }
  if (state != PA_CONTEXT_READY) return false;
  pa_context_set_subscribe_callback(context_, &PulseCallbacks::Event, this);
  if (pa_operation* subscribed =
          pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr)) {
    pa_operation_unref(subscribed);
  }
  return true;
}

PulseWatch::~PulseWatch() {
  if (loop_ == nullptr) return;
  // Stopped without the lock, because stopping waits for the mainloop's thread to end. After that
  // no callback can run, and the context goes before the loop it uses.
  pa_threaded_mainloop_stop(loop_);
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_free(loop_);
}

// Takes over the caller's reference to the operation. A null one, for a request that could not be
// sent, leaves the result as it was initialised.
void PulseWatch::Wait(pa_operation* operation) {
  if (operation == nullptr) return;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
         PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
    pa_threaded_mainloop_wait(loop_);
  }
  pa_operation_unref(operation);
}

PulseWatch::Streams PulseWatch::OurStreams() {
  PulseCallbacks::Listing listing{loop_, std::to_string(getpid()), {}};
  if (loop_ == nullptr) return {};
  pa_threaded_mainloop_lock(loop_);
  if (Connect()) {
    Wait(pa_context_get_sink_input_info_list(context_, &PulseCallbacks::Listed, &listing));
  }
  pa_threaded_mainloop_unlock(loop_);
  return listing.streams;
}

std::optional<std::string> PulseWatch::SinkName(std::uint32_t sink) {
  PulseCallbacks::Sink found{loop_, std::nullopt};
  pa_threaded_mainloop_lock(loop_);
  if (Connect())
    Wait(pa_context_get_sink_info_by_index(context_, sink, &PulseCallbacks::SinkFound, &found));
  pa_threaded_mainloop_unlock(loop_);
  return found.name;
}

bool PulseWatch::SinkPresent(const std::string& device) {
  if (loop_ == nullptr) return true;
  // Empty means the server could not be reached, which is kept apart from false, no sink of that
  // name.
  return homes_.MayStart(device, [this](const std::string& sink) -> std::optional<bool> {
    PulseCallbacks::Sink found{loop_, std::nullopt};
    pa_threaded_mainloop_lock(loop_);
    const bool asked = Connect();
    if (asked) {
      Wait(pa_context_get_sink_info_by_name(context_, sink.c_str(), &PulseCallbacks::SinkFound,
                                            &found));
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!asked) return std::nullopt;
    return found.name.has_value();
  });
}

std::optional<std::uint32_t> PulseWatch::Watch(const std::string& device, const Streams& before,
                                               StreamHome& home) {
  if (loop_ == nullptr) return std::nullopt;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> started;
  // With streams 4 and 7 in `before` and 4, 7 and 9 now, 9 is taken; were 10 new as well, nothing
  // would be watched.
  for (const auto& stream : OurStreams()) {
    if (before.contains(stream.first)) continue;
    // Another player of the program (a clip) started one at the same moment: neither is taken.
    if (started) return std::nullopt;
    started = stream;
  }
  if (!started) return std::nullopt;
  // The name is recorded because a sink's index does not outlast the server's run.
  if (const std::optional<std::string> sink = SinkName(started->second)) {
    homes_.Started(device, *sink);
  }
  // Set before the home enters watched_, since Placed may call NowOn on it as soon as the lock is
  // released.
  home.StartedOn(started->second);
  pa_threaded_mainloop_lock(loop_);
  watched_[started->first] = &home;
  pa_threaded_mainloop_unlock(loop_);
  return started->first;
}

// Call this before the StreamHome is destroyed, as watched_ holds a bare pointer to it. Once the
// lock is taken no callback is using the home, and an entry already gone is no error.
void PulseWatch::Forget(std::uint32_t stream) {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  watched_.erase(stream);
  pa_threaded_mainloop_unlock(loop_);
}

}  // namespace turnova
