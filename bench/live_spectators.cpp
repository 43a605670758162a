// Many spectators of one live run on one board, and its player, in one
// process: N event streams held on one epoll loop, and a player thread that
// sends a line every quarter second. Prints when each batch reached the
// spectators (from its sending) and the bytes a spectator took a second.
//
//   live_spectators PORT RUN TOKEN FIRST_LINE SPECTATORS SECONDS
//
// FIRST_LINE: the lines the run holds already. Prints on its last line:
//   spectators connected=N still=M delay_p50_ms=A delay_p99_ms=B bytes_per_second=C
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Time between the player's batches. play() steps its schedule by this, so if an answer is slow,
// the batches after it go out at once until the schedule catches up.
constexpr auto BatchEvery = std::chrono::milliseconds(250);
// Connections opened at once: the server's accept queue takes them in turn.
constexpr int ConnectingAtOnce = 500;

// Opens a TCP connection to the board on the loopback address. With blocking false, connect
// returns at once with EINPROGRESS, and the socket can only send once the handshake completes. Any
// other failure ends the process.
int connectTo(int port, bool blocking) {
    const int fd = socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) {
        std::perror("socket");
        std::exit(1);
    }
    const int one = 1;
    // Small requests and events go out at once instead of waiting to be coalesced, which would add
    // to the measured delays.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// Writes the whole text, retrying at once on EAGAIN or EINTR. A zero return or any other error
// ends the process.
void sendAll(int fd, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            std::perror("send");
            std::exit(1);
        }
        sent += static_cast<std::size_t>(n);
    }
}

// One spectator: what it took, and the last bytes, in which an event's
// "id: " line may have begun.
struct Spectator {
    int fd = -1;
    // Set false once the board closes the stream or a read fails; its descriptor is then closed,
    // and it is left out of the final counts.
    bool open = true;
    // Set when an event id reaches FIRST_LINE, that is, when the replay of the lines the run
    // already held has arrived.
    bool caughtUp = false;
    // Counted only after catch-up, and reset to zero before the player starts.
    std::uint64_t bytes = 0;
    // The last 24 bytes read, put in front of the next read so that an id line cut off by the end
    // of a read is parsed whole.
    std::string tail;
};

// The player: a line a quarter second on a kept-alive connection; when each
// line count was sent.
class Player {
public:
    Player(int port, std::string run, std::string token, std::uint64_t firstLine)
        : port_(port), run_(std::move(run)), token_(std::move(token)), lines_(firstLine) {}

    void play(std::chrono::seconds length) {
        const int fd = connectTo(port_, true);
        // polls runs 25, 40, 55 and so on; its parity picks the body: 25 is odd, giving " left",
        // and 40 gives " right".
        std::uint64_t polls = 10;
        const auto end = Clock::now() + length;
        for (auto next = Clock::now(); next < end; next += BatchEvery) {
            std::this_thread::sleep_until(next);
            polls += 15;
            const std::string body = "poll " + std::to_string(polls) + (polls % 2 ? " left\n" : " right\n");
            // Each batch asks to add after lines_ lines, so the run holds lines_ + 1 lines once it
            // is taken.
            const std::string request = "POST /api/live/" + run_ + "/lines?from=" + std::to_string(lines_) +
                                        "&polls=" + std::to_string(polls) + " HTTP/1.1\r\nHost: board\r\nAuthorization: Bearer " +
                                        token_ + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body;
            {
                // The send time is stored under the mutex before the request goes out, so an event
                // that reaches a spectator before sendAll returns can still find it. Resizing
                // fills any gap with the zero time_point, which sentAt reads as not sent. With
                // FIRST_LINE 100, the first batch sizes sent_ to 102 and sets index 101.
                const std::lock_guard lock(mutex_);
                sent_.resize(lines_ + 2);
                sent_[lines_ + 1] = Clock::now();
            }
            sendAll(fd, request);
            // Waits for the board's whole answer before the next batch, so at most one batch is in
            // flight.
            readAnswer(fd);
            ++lines_;
        }
        close(fd);
        // Atomic because it is set on the player thread and polled by the main thread's loop.
        done_ = true;
    }

    // When the batch that made `lines` lines was sent, if it was.
    std::optional<Clock::time_point> sentAt(std::uint64_t lines) {
        const std::lock_guard lock(mutex_);
        // Ids from the catch-up replay land here and give no delay.
        if (lines >= sent_.size() || sent_[lines] == Clock::time_point{}) return std::nullopt;
        return sent_[lines];
    }
    bool done() const { return done_; }

private:
    // Reads until the end of the header arrives and refuses any status but 200. It then keeps
    // reading until the Content-Length bytes of body have followed the header; 15 is the length of
    // "content-length:". The connection stays open for the next batch, so reading stops at the
    // body's end, not at a close.
    static void readAnswer(int fd) {
        std::string answer;
        char buffer[4096];
        while (true) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::fputs("the board closed the player's connection\n", stderr);
                std::exit(1);
            }
            answer.append(buffer, static_cast<std::size_t>(n));
            const std::size_t headEnd = answer.find("\r\n\r\n");
            if (headEnd == std::string::npos) continue;
            if (!answer.starts_with("HTTP/1.1 200")) {
                std::fprintf(stderr, "the board refused a batch: %s\n", answer.c_str());
                std::exit(1);
            }
            const char* length = strcasestr(answer.c_str(), "content-length:");
            const std::size_t body = length ? std::strtoul(length + 15, nullptr, 10) : 0;
            if (answer.size() >= headEnd + 4 + body) return;
        }
    }

    const int port_;
    const std::string run_;
    const std::string token_;
    std::uint64_t lines_;
    std::mutex mutex_;
    std::vector<Clock::time_point> sent_;
    std::atomic<bool> done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fputs("usage: live_spectators PORT RUN TOKEN FIRST_LINE SPECTATORS SECONDS\n", stderr);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string run = argv[2];
    const std::uint64_t firstLine = std::strtoull(argv[4], nullptr, 10);
    const int count = std::atoi(argv[5]);
    const auto seconds = std::chrono::seconds(std::atoi(argv[6]));

    // Raises the open-file limit to the hard limit, since each spectator holds a descriptor.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const int poll = epoll_create1(0);
    std::vector<Spectator> spectators(static_cast<std::size_t>(count));
    const std::string request = "GET /api/live/" + run + "/lines?from=0 HTTP/1.1\r\nHost: board\r\nAccept: text/event-stream\r\n\r\n";
    std::vector<double> delays;
    int caughtUp = 0;
    char buffer[65536];

    // Reads what came; counts the spectators that have their catch-up and
    // times each batch's arrival.
    const auto take = [&](Spectator& s, Player* player) {
        // The descriptors are edge-triggered, so each read loop drains the socket until EAGAIN;
        // data left unread would raise no further event.
        while (true) {
            const ssize_t n = recv(s.fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                s.open = false;
                close(s.fd);
                return;
            }
            if (n < 0) return;
            const auto now = Clock::now();
            // The bytes of the replay, up to and including the read that completes it, are not
            // counted.
            if (s.caughtUp) s.bytes += static_cast<std::uint64_t>(n);
            std::string text = s.tail + std::string(buffer, static_cast<std::size_t>(n));
            for (std::size_t at = text.find("id: "); at != std::string::npos; at = text.find("id: ", at + 4)) {
                const std::size_t end = text.find('\n', at);
                if (end == std::string::npos) break;
                // The id is the run's line count after that event. Looking it up in the player's
                // send times gives the batch's delay, and this happens only during play, when a
                // player is passed.
                const std::uint64_t lines = std::strtoull(text.c_str() + at + 4, nullptr, 10);
                if (!s.caughtUp && lines >= firstLine) {
                    s.caughtUp = true;
                    ++caughtUp;
                }
                if (player) {
                    if (const auto sent = player->sentAt(lines)) {
                        delays.push_back(std::chrono::duration<double, std::milli>(now - *sent).count());
                    }
                }
            }
            s.tail = text.substr(text.size() > 24 ? text.size() - 24 : 0);
        }
    };
    // Waits up to timeoutMs for ready spectators; data.u32 holds the spectator's index in the
    // vector.
    const auto serve = [&](int timeoutMs, Player* player) {
        epoll_event events[256];
        const int n = epoll_wait(poll, events, 256, timeoutMs);
        for (int i = 0; i < n; ++i) {
            Spectator& s = spectators[events[i].data.u32];
            if (s.open) take(s, player);
        }
    };

    // Connect in waves, each taken in before the next.
    for (int first = 0; first < count; first += ConnectingAtOnce) {
        const int last = std::min(count, first + ConnectingAtOnce);
        for (int i = first; i < last; ++i) {
            Spectator& s = spectators[static_cast<std::size_t>(i)];
            s.fd = connectTo(port, false);
            epoll_event event{};
            // EPOLLOUT also wakes the loop when a connect completes; take then finds nothing to
            // read and returns.
            event.events = EPOLLIN | EPOLLOUT | EPOLLET;
            event.data.u32 = static_cast<std::uint32_t>(i);
            epoll_ctl(poll, EPOLL_CTL_ADD, s.fd, &event);
        }
        // Requests go out once each connection is made.
        for (int i = first; i < last; ++i) {
            Spectator& s = spectators[static_cast<std::size_t>(i)];
            // A non-blocking connect may not be finished yet, so the send is retried. After each
            // failure the loop waits up to 1 ms and reads any answers meanwhile, and 2000 tries
            // bound the wait.
            for (int tries = 0; tries < 2000; ++tries) {
                if (send(s.fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) break;
                serve(1, nullptr);
            }
        }
        // caughtUp counts spectators across all waves, so comparing it with last waits for this
        // wave's catch-up. After 30 s the next wave starts anyway.
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while (caughtUp < last && Clock::now() < giveUp) serve(10, nullptr);
    }
    const int connected = caughtUp;
    std::fprintf(stderr, "%d spectators caught up\n", connected);
    // "ready" on stdout, flushed at once, marks the end of connecting; the count goes to stderr.
    std::puts("ready");
    std::fflush(stdout);

    Player player(port, run, argv[3], firstLine);
    // So that bytes_per_second counts only what the live batches brought.
    for (Spectator& s : spectators) s.bytes = 0;
    const auto started = Clock::now();
    std::thread playing([&player, seconds] { player.play(seconds); });
    while (!player.done()) serve(50, &player);
    // The last batch's arrival.
    const auto settle = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < settle) serve(50, &player);
    playing.join();
    // Takes off the 2 s settle: with SECONDS 60, about 62 s pass, which gives about 60.
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count() - 2;

    int still = 0;
    std::uint64_t bytes = 0;
    for (const Spectator& s : spectators) {
        if (!s.open) continue;
        ++still;
        bytes += s.bytes;
    }
    std::sort(delays.begin(), delays.end());
    // Picks a nearest rank in the sorted delays: with 200 delays, p 0.99 gives index 198. Returns
    // -1 when no delay was measured.
    const auto percentile = [&delays](double p) {
        return delays.empty() ? -1.0 : delays[std::min(delays.size() - 1, static_cast<std::size_t>(p * static_cast<double>(delays.size())))];
    };
    std::printf("spectators connected=%d still=%d delay_p50_ms=%.1f delay_p99_ms=%.1f bytes_per_second=%.0f\n", connected,
                still, percentile(0.5), percentile(0.99), still ? static_cast<double>(bytes) / still / elapsed : 0.0);
    return 0;
}
