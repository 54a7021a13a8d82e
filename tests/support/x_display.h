#pragma once
// A private X display for tests that need real windows: an Xvfb server of a chosen screen size
// on a random high display number it claims (the next one when taken, so tests running side
// by side never collide), with the openbox window manager on it. Both stop when the object goes.
//
//   std::string why;
//   auto display = skyrend_test::XDisplay::start(1920, 1080, why);
//   ASSERT_TRUE(display) << why;            // fails loudly: no display is a broken set-up
//   display->run("xdotool mousemove --sync 10 10 click 1");
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace skyrend_test {

class XDisplay {
public:
    /// Starts Xvfb with one screen of width × height and openbox on it; null, with the reason in
    /// `why`, when either cannot be started (not installed, no free display).
    static std::unique_ptr<XDisplay> start(int width, int height, std::string& why) {
        auto d = std::unique_ptr<XDisplay>(new XDisplay());
        // A random high display number, the next on a clash: low numbers are where people and
        // other tools start their own servers.
        std::random_device seed;
        const int first = 300 + static_cast<int>(seed() % 600);
        for (int attempt = 0; attempt < 20 && d->name_.empty(); ++attempt) {
            if (!d->_start_server(first + attempt, width, height)) d->xvfb_ = -1;
        }
        if (d->name_.empty()) {
            why = "cannot start Xvfb (tools/setup.sh installs it)";
            return nullptr;
        }
        d->openbox_ = spawn({"openbox", "--sm-disable"}, d->name_, -1);
        if (d->openbox_ <= 0) {
            why = "cannot start openbox (tools/setup.sh installs it)";
            return nullptr;
        }
        // The window manager has claimed the root window; it takes a moment more to take windows
        // (a full-screen window asked for before then may never be mapped).
        for (int i = 0; i < 100; ++i) {
            if (d->run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window")) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return d;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        why = "openbox did not come up on " + d->name_;
        return nullptr;
    }

    ~XDisplay() {
        stop(openbox_);
        stop(xvfb_);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    /// The display's name (":N"), for DISPLAY.
    const std::string& name() const { return name_; }
    /// Runs a shell command against this display; true when it exits with 0.
    bool run(const std::string& command) const {
        return std::system(("DISPLAY=" + name_ + " " + command).c_str()) == 0;
    }

private:
    XDisplay() = default;

    /// Xvfb on display `number`; true once it reports itself ready (-displayfd).
    bool _start_server(int number, int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        xvfb_ = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       screen, "-nolisten", "tcp", "-noreset"},
                      "", fds[0]);
        close(fds[1]);
        std::string reported;
        pollfd p{fds[0], POLLIN, 0};
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (xvfb_ > 0 && reported.find('\n') == std::string::npos && std::chrono::steady_clock::now() < give_up) {
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // it exited: the display is taken
            reported.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (reported.find('\n') == std::string::npos) {
            stop(xvfb_);
            return false;
        }
        name_ = ":" + reported.substr(0, reported.find('\n'));
        return true;
    }

    static pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int close_fd) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
        if (close_fd >= 0) close(close_fd);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(args[0], args.data());
        _exit(127);
    }
    static void stop(pid_t pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }

    pid_t xvfb_ = -1;
    pid_t openbox_ = -1;
    std::string name_;
};

}  // namespace skyrend_test
