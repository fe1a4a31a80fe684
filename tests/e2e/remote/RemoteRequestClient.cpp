// A program using libtorvane, for the remote console tests: runs its commands in order and
// prints one line for each.
//   routed          1 when the library carries requests to a remote console, else 0
//   connect         the result of mivo_connect("SEARCH")
//   connect-to NAME the result of mivo_connect(NAME)
//   set-ssid TEXT   the result of setting the network name
//   get-ssid        the result and the network name read back
//   peek7           the result of reading modem register 0 (space 7)
//   wait-file PATH  waits (up to 20 s) until PATH exists; prints "go"
//   parallel N      two threads make N requests each at once; prints how many succeeded
//   silent PORT     opens a TCP connection to 127.0.0.1:PORT that sends nothing and stays open
//                   until the program ends; prints "connected" or "refused"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "contract/DriverVars.h"
#include "torvane.h"

namespace {

constexpr auto kFileWait = std::chrono::seconds(20);
constexpr auto kFilePoll = std::chrono::milliseconds(20);

std::unique_ptr<OidRequest> makeRequest(uint32_t code, const std::string& text = "") {
    auto request = std::make_unique<OidRequest>();
    std::memset(request.get(), 0, sizeof(OidRequest));
    request->code = code;
    request->data[0] = static_cast<uint8_t>(text.size());
    std::memcpy(request->data + 1, text.data(), text.size());
    return request;
}

bool waitForFile(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + kFileWait;
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kFilePoll);
    }
    return true;
}

int requestsInParallel(int perThread) {
    std::atomic<int> succeeded{0};
    auto work = [&] {
        auto request = makeRequest(VAR_GET_SSID);
        for (int i = 0; i < perThread; ++i) {
            succeeded += mivo_exec_oid(request.get()) == MIVO_OK;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    return succeeded;
}

// The descriptor stays open until the process ends.
bool openSilentConnection(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string command = argv[i];
        bool hasValue = i + 1 < argc;
        if (command == "routed") {
            std::printf("%d\n", mivo_remote_console_active());
        } else if (command == "connect") {
            std::printf("%d\n", mivo_connect("SEARCH"));
        } else if (command == "connect-to" && hasValue) {
            std::printf("%d\n", mivo_connect(argv[++i]));
        } else if (command == "set-ssid" && hasValue) {
            auto request = makeRequest(VAR_SET_SSID, argv[++i]);
            std::printf("%d\n", mivo_exec_oid(request.get()));
        } else if (command == "get-ssid") {
            auto request = makeRequest(VAR_GET_SSID);
            int result = mivo_exec_oid(request.get());
            std::printf("%d %.*s\n", result, request->data[0],
                        reinterpret_cast<const char*>(request->data + 1));
        } else if (command == "peek7") {
            uint32_t value = 0;
            std::printf("%d\n", mivo_modem_peek7(0, &value));
        } else if (command == "parallel" && hasValue) {
            std::printf("%d\n", requestsInParallel(std::atoi(argv[++i])));
        } else if (command == "silent" && hasValue) {
            std::printf("%s\n",
                        openSilentConnection(std::atoi(argv[++i])) ? "connected" : "refused");
        } else if (command == "wait-file" && hasValue) {
            if (!waitForFile(argv[++i])) {
                return 1;
            }
            std::printf("go\n");
        } else {
            std::fprintf(stderr, "remote-request-client: bad command %s\n", command.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
