/*
 * Carries requests to the kernel over one libnl generic netlink socket and gathers the replies.
 * The constructor connects the socket; if that fails, socket_ stays null, exchange() answers
 * -ENOTCONN and familyId() returns nothing. exchange() stamps and sends a message, then calls
 * receiveBatch() until the reply ends, fails or times out. mutex_ keeps the socket to one
 * conversation at a time, and receiveBatch() relies on its caller holding it.
 */
#include "LiveNetlinkTransport.h"

#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>
#include <netlink/socket.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "NetlinkLimits.h"

namespace nl80211 {

LiveNetlinkTransport::LiveNetlinkTransport() {
    socket_ = nl_socket_alloc();
    if (socket_ == nullptr) {
        return;
    }
    if (genl_connect(socket_) < 0) {
        nl_socket_free(socket_);
        socket_ = nullptr;
        return;
    }
    // With peeking on, nl_recv() sizes its buffer to the waiting datagram, so a long dump message
    // is not cut off.
    nl_socket_enable_msg_peek(socket_);
    // The family look-up waits inside libnl: bound it too.
    timeval timeout{limits::kReceiveTimeoutMs / 1000, (limits::kReceiveTimeoutMs % 1000) * 1000};
    setsockopt(nl_socket_get_fd(socket_), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
}

LiveNetlinkTransport::~LiveNetlinkTransport() {
    if (socket_ != nullptr) {
        nl_socket_free(socket_);
    }
}

std::optional<uint16_t> LiveNetlinkTransport::familyId() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!resolved_ && socket_ != nullptr) {
        // Set before the look-up, so a failed one is remembered too: later calls return the empty
        // family_ without asking the kernel again.
        resolved_ = true;
        int id = genl_ctrl_resolve(socket_, "nl80211");
        if (id > 0) {
            family_ = static_cast<uint16_t>(id);
        }
    }
    return family_;
}

bool LiveNetlinkTransport::receiveBatch(uint32_t sequence, NetlinkExchange& result,
                                        size_t& replyBytes) {
    pollfd ready{nl_socket_get_fd(socket_), POLLIN, 0};
    if (poll(&ready, 1, limits::kReceiveTimeoutMs) <= 0) {
        result.error = -ETIMEDOUT;
        return true;
    }
    sockaddr_nl peer{};
    unsigned char* buffer = nullptr;
    int length = nl_recv(socket_, &peer, &buffer, nullptr);
    if (length <= 0) {
        std::free(buffer);
        result.error = length == 0 ? -ECONNRESET : -EIO;
        return true;
    }
    bool ended = false;
    auto* header = reinterpret_cast<nlmsghdr*>(buffer);
    for (int left = length; !ended && nlmsg_ok(header, left); header = nlmsg_next(header, &left)) {
        // A late reply to an exchange that timed out still carries that exchange's number and is
        // dropped here.
        if (header->nlmsg_seq != sequence) {
            continue;
        }
        if (header->nlmsg_type == NLMSG_DONE) {
            ended = true;
        } else if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(nlmsg_data(header));
            // An error of 0 is the kernel's acknowledgement, so this branch also ends a reply that
            // succeeded.
            result.error =
                nlmsg_datalen(header) >= static_cast<int>(sizeof(nlmsgerr)) ? error->error : -EIO;
            ended = true;
        } else if (header->nlmsg_type >= NLMSG_MIN_TYPE) {
            // The new message is counted before the check: the 4097th, or the one that takes the
            // total past 16 MiB, ends the exchange and is not stored, while the earlier ones stay
            // in the result.
            replyBytes += header->nlmsg_len;
            if (result.replies.size() >= limits::kMaxRepliesPerExchange ||
                replyBytes > limits::kMaxReplyBytesPerExchange) {
                result.error = -EMSGSIZE;
                ended = true;
                break;
            }
            result.replies.emplace_back(reinterpret_cast<uint8_t*>(header),
                                        reinterpret_cast<uint8_t*>(header) + header->nlmsg_len);
        }
    }
    std::free(buffer);
    return ended;
}

NetlinkExchange LiveNetlinkTransport::exchange(const Bytes& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (socket_ == nullptr || request.size() < sizeof(nlmsghdr)) {
        return {-ENOTCONN, {}};
    }
    Bytes message = request;
    nlmsghdr header;
    std::memcpy(&header, message.data(), sizeof(header));
    header.nlmsg_seq = nl_socket_use_seq(socket_);
    header.nlmsg_pid = nl_socket_get_local_port(socket_);
    // Every request ends in an acknowledgement or the end of its dump.
    header.nlmsg_flags |= NLM_F_REQUEST | NLM_F_ACK;
    std::memcpy(message.data(), &header, sizeof(header));
    NetlinkExchange result;
    if (nl_sendto(socket_, message.data(), message.size()) < 0) {
        result.error = -EIO;
        return result;
    }
    size_t replyBytes = 0;
    // One datagram may hold just a part of a dump; false means no end was seen in it and another
    // must be read.
    while (!receiveBatch(header.nlmsg_seq, result, replyBytes)) {
    }
    return result;
}

}  // namespace nl80211
