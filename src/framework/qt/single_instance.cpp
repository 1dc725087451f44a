/*
 * Lets a file lock decide which copy is first and uses a local socket only to carry the message.
 * claim loops: it takes the lock and serves, or hands over to the holder, or pauses and tries
 * again until the deadline. The serving copy reads a line of JSON from a connection and passes its
 * contents to the callback.
 */
#include "framework/qt/single_instance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <chrono>
#include <thread>

#include "base/panic.h"
#include "platform/paths.h"
#include "platform/private_dir.h"

namespace trevani::fw::qt {
namespace {

// The lock holder listens right after taking the lock; a holder that does
// not answer for this long is stuck.
constexpr auto hand_over_limit = std::chrono::seconds(10);
constexpr auto retry_pause = std::chrono::milliseconds(50);

QByteArray hand_over_message() {
  QJsonObject message;
  message["args"] = QJsonArray();  // the program reads no command line
  auto cwd = platform::current_dir();
  message["cwd"] = QString::fromStdString(cwd ? *cwd : std::string());
  // The newline marks the end of the message for accept_one; compact JSON contains no line break
  // of its own.
  return QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n";
}

bool hand_over(const QString& path) {
  QLocalSocket socket;
  socket.connectToServer(path);
  // False sends claim back to try the lock again.
  if (!socket.waitForConnected(500)) return false;
  socket.write(hand_over_message());
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

}  // namespace

Result<bool> SingleInstance::claim(const std::string& identifier, Callback callback) {
  auto folder = platform::private_runtime_dir(identifier);
  if (!folder) return fail("single instance: " + folder.error());
  // Short names: a socket's whole path must fit in 107 bytes.
  const std::string base = *folder + "/";
  const QString path = QString::fromStdString(base + "instance");
  const auto deadline = std::chrono::steady_clock::now() + hand_over_limit;
  // The lock is retried in each round because the holder may have ended meanwhile, in which case
  // this copy becomes the first.
  for (;;) {
    auto lock = platform::FileLock::try_take(base + "lock");
    if (!lock) return fail("single instance: " + lock.error());
    if (*lock) {
      // Kept before serve runs, since serve removes whatever socket is at the path, and only the
      // lock holder may do that.
      lock_ = std::move(*lock);
      if (auto served = serve(path, std::move(callback)); !served) return fail(served.error());
      return true;
    }
    if (hand_over(path)) return false;
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("single instance: the running copy does not answer");
    std::this_thread::sleep_for(retry_pause);
  }
}

Status SingleInstance::serve(const QString& path, Callback callback) {
  callback_ = std::move(callback);
  server_ = new QLocalServer(this);
  // Has to be set before listen, which creates the socket with these access rights.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(path);  // a leftover of a copy that crashed: the lock is ours
  if (!server_->listen(path)) return fail("single instance: " + server_->errorString().toStdString());
  connect(server_, &QLocalServer::newConnection, this, [this] { accept_one(); });
  return {};
}

void SingleInstance::accept_one() {
  // One signal may stand for several waiting connections, so take them until none is left.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Part of a line may arrive first; it stays buffered until a later readyRead completes it.
      if (!socket->canReadLine()) return;
      QJsonObject message = QJsonDocument::fromJson(socket->readLine(64 * 1024)).object();
      std::vector<std::string> args;
      for (const auto& arg : message["args"].toArray()) args.push_back(arg.toString().toStdString());
      std::string cwd = message["cwd"].toString().toStdString();
      if (callback_) run_or_exit_on_panic([&] { callback_(std::move(args), std::move(cwd)); });
    });
  }
}

void SingleInstance::release() {
  // Close the socket while the lock is still held, so that this cleanup cannot hit the socket of a
  // copy that takes the lock next.
  if (server_) server_->close();
  lock_.reset();
}

}  // namespace trevani::fw::qt
