// Broadcasting the set: what the decks' devices play goes through the master tap to an Icecast
// server, started from the master panel's menu ("Transmitir...", whose fields the user's
// settings remember) or the command line. The stream's title follows the track that became
// audible last; the clock panel shows the time on air, or the stream down while it is.

#include <cstdlib>

#include "recording/sndfile_encoding.h"
#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {
namespace {

constexpr char kHost[] = "broadcast/host";
constexpr char kPort[] = "broadcast/port";
constexpr char kMount[] = "broadcast/mount";
constexpr char kUser[] = "broadcast/user";
constexpr char kPassword[] = "broadcast/password";
constexpr char kQuality[] = "broadcast/quality";
constexpr char kRememberPassword[] = "broadcast/rememberPassword";
constexpr char kPasswordNotKept[] =
    "A senha não foi guardada: este sistema não tem um chaveiro onde guardá-la.";

// A remembered number, or `otherwise` when there is none or it is not a number.
int number(const std::optional<std::string>& text, int otherwise) {
  if (!text) return otherwise;
  char* end = nullptr;
  const long value = std::strtol(text->c_str(), &end, 10);
  return end != text->c_str() && *end == '\0' ? static_cast<int>(value) : otherwise;
}

}  // namespace

void Tform_mixer::buildBroadcastMenu() {
  PopupMenu1->Add(QStringLiteral("Transmitir..."), QStringLiteral("Transmitir"))->OnClick =
      handler(&Tform_mixer::TransmitirClick);
  stopBroadcastItem_ =
      PopupMenu1->Add(QString::fromUtf8("Parar transmissão"), QStringLiteral("PararTransmissao"));
  stopBroadcastItem_->OnClick = handler(&Tform_mixer::PararTransmissaoClick);
  stopBroadcastItem_->setEnabled(false);
}

BroadcastFields Tform_mixer::rememberedBroadcast() {
  PlatformServices& platform = services_.platform;
  BroadcastFields fields;
  fields.host = platform.setting(kHost).value_or(fields.host);
  fields.port = number(platform.setting(kPort), fields.port);
  fields.mount = platform.setting(kMount).value_or(fields.mount);
  fields.user = platform.setting(kUser).value_or(fields.user);
  fields.quality = number(platform.setting(kQuality), fields.quality);
  fields.rememberPassword = platform.setting(kRememberPassword) == "1";
  if (fields.rememberPassword) fields.password = platform.secret(kPassword).value_or("");
  return fields;
}

void Tform_mixer::rememberBroadcast(const BroadcastFields& fields) {
  PlatformServices& platform = services_.platform;
  platform.setSetting(kHost, fields.host);
  platform.setSetting(kPort, std::to_string(fields.port));
  platform.setSetting(kMount, fields.mount);
  platform.setSetting(kUser, fields.user);
  platform.setSetting(kQuality, std::to_string(fields.quality));
  // The password is never written to the settings file: it goes to the desktop's keyring when
  // the user asks for it to be kept, and a desktop without one keeps it nowhere, saying so.
  platform.removeSetting(kPassword);
  bool kept = false;
  if (fields.rememberPassword) {
    kept = platform.setSecret(kPassword, fields.password);
    if (!kept) platform.showMessage(kPasswordNotKept);
  } else {
    platform.removeSecret(kPassword);
  }
  platform.setSetting(kRememberPassword, kept ? "1" : "0");
}

void Tform_mixer::TransmitirClick(QObject*) {
  const std::optional<BroadcastFields> fields =
      services_.platform.broadcastDialog(rememberedBroadcast());
  if (!fields) return;
  rememberBroadcast(*fields);
  // Built from the fields themselves: none of them is read back out of an address's text.
  std::string error;
  const std::optional<BroadcastAddress> address =
      ComposeBroadcastAddress(fields->host, fields->port, fields->mount, fields->user,
                              fields->password, std::getenv(kBroadcastPasswordVariable), error);
  if (!address) {
    StopBroadcast();
    services_.platform.showError(error);
    return;
  }
  startBroadcast(*address, fields->quality);
}

void Tform_mixer::PararTransmissaoClick(QObject*) { StopBroadcast(); }

bool Tform_mixer::StartBroadcast(const std::string& url, std::optional<int> quality) {
  std::string error;
  const std::optional<BroadcastAddress> address =
      ParseBroadcastAddress(url, std::getenv(kBroadcastPasswordVariable), error);
  if (!address) {
    StopBroadcast();
    services_.platform.showError(error);
    return false;
  }
  startBroadcast(*address, quality);
  return true;
}

void Tform_mixer::startBroadcast(const BroadcastAddress& address, std::optional<int> quality) {
  StopBroadcast();
  const Clock& clock =
      broadcastLink.ownThread ? static_cast<const Clock&>(broadcastClock_) : services_.scheduler;
  broadcaster_ =
      std::make_unique<Broadcaster>(*masterTap_, broadcastLink.server(address), address.format,
                                    EncodingQualityOrDefault(address.format, quality.value_or(-1)),
                                    deckA_->mixer->Frequency(), clock);
  if (!lastAudibleTitle_.empty()) broadcaster_->SetTitle(lastAudibleTitle_);
  if (broadcastLink.ownThread) {
    broadcaster_->Start();
  } else {
    broadcaster_->Listen();
  }
  broadcastShown_ = address.Masked();
  if (stopBroadcastItem_ != nullptr) stopBroadcastItem_->setEnabled(true);
  showClock();
}

void Tform_mixer::StopBroadcast() {
  if (broadcaster_ == nullptr) return;
  const std::unique_ptr<Broadcaster> broadcaster = std::exchange(broadcaster_, nullptr);
  broadcaster->Stop();
  if (stopBroadcastItem_ != nullptr) stopBroadcastItem_->setEnabled(false);
  showClock();
  if (const std::optional<std::string> failure = broadcaster->Failure()) {
    services_.platform.showError(*failure);
  }
}

void Tform_mixer::announceTrack(const DeckRecord& deck) {
  lastAudibleTitle_ = deck.trackName->text().toStdString();
  if (broadcaster_ != nullptr) broadcaster_->SetTitle(lastAudibleTitle_);
}

std::optional<Tform_mixer::BroadcastMark> Tform_mixer::broadcastMark() const {
  if (broadcaster_ == nullptr) return std::nullopt;
  const QString where = QString::fromStdString(broadcastShown_);
  if (broadcaster_->CurrentState() != Broadcaster::State::kDown) {
    return BroadcastMark{false, QString::fromUtf8("Transmitindo para %1").arg(where)};
  }
  return BroadcastMark{true, QString::fromUtf8("Transmissão fora do ar (%1): %2. Tentando de novo.")
                                 .arg(where, QString::fromStdString(broadcaster_->DownReason()))};
}

}  // namespace turnova
