#include "platform/linux/SockDiag.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using SockDiag::Idents;

const QString kTcpProto = QStringLiteral("TCP");

static_assert(sizeof(inet_diag_sockid) == sizeof(SocketReader::Connections::Ident::id));

alignas(nlmsghdr) thread_local std::array<char, 32768> answers;

bool send(int sock, const void* messages, size_t size) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  return ::sendto(sock, messages, size, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) >= 0;
}

enum class Step { more, done, failed };

// The kernel's answers, one message at a time, until `each` says the exchange is over.
template <typename Each>
bool receive(int sock, Each&& each) {
  for (;;) {
    const ssize_t n = ::recv(sock, answers.data(), answers.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    int left = int(n);
    for (auto* header = reinterpret_cast<nlmsghdr*>(answers.data()); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      const Step step = each(*header);
      if (step != Step::more) return step == Step::done;
    }
  }
}

// One answer of the kernel into a table, with its owner and identity where asked for.
void take(const inet_diag_msg& msg, const QString& proto, SocketTable& into, SocketOwners* owners, Idents* idents) {
  into.insert(msg.idiag_inode, SocketReader::describe(proto, msg.idiag_family == AF_INET6, msg.id.idiag_src,
                                                      ntohs(msg.id.idiag_sport), msg.id.idiag_dst,
                                                      ntohs(msg.id.idiag_dport), msg.idiag_state));
  if (owners) owners->insert(msg.idiag_inode, msg.idiag_uid);
  if (idents) {
    SocketReader::Connections::Ident ident;
    ident.family = msg.idiag_family;
    std::memcpy(ident.id.data(), &msg.id, sizeof(msg.id));
    idents->insert(msg.idiag_inode, ident);
  }
}

// One dump request; false when the kernel refuses it. `proto` names the sockets of the answer,
// whose family each message carries.
template <typename Request>
bool dump(int sock, quint16 type, const Request& request, quint32 seq, const QString& proto, SocketTable& into,
          SocketOwners* owners, Idents* idents) {
  struct {
    nlmsghdr header;
    Request request;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = type;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  message.header.nlmsg_seq = seq;
  message.request = request;
  if (!send(sock, &message, sizeof(message))) return false;

  SocketTable found;
  SocketOwners foundOwners;
  Idents foundIdents;
  const bool done = receive(sock, [&](const nlmsghdr& header) {
    if (header.nlmsg_seq != seq) return Step::more;
    if (header.nlmsg_type == NLMSG_DONE) {
      // A dump the kernel cannot serve (no raw_diag, say) ends at once with a negative errno.
      if (header.nlmsg_len >= NLMSG_LENGTH(sizeof(int)) && *static_cast<const int*>(NLMSG_DATA(&header)) < 0)
        return Step::failed;
      return Step::done;
    }
    if (header.nlmsg_type == NLMSG_ERROR) return Step::failed;
    if (header.nlmsg_type != type || header.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return Step::more;
    const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(&header));
    // Time-wait and request sockets belong to no descriptor.
    if (msg->idiag_inode != 0)
      take(*msg, proto, found, owners ? &foundOwners : nullptr, idents ? &foundIdents : nullptr);
    return Step::more;
  });
  if (!done) return false;
  into.insert(found);
  if (owners) owners->insert(foundOwners);
  if (idents) idents->insert(foundIdents);
  return true;
}

}  // namespace

namespace SockDiag {

bool dumpFamily(int sock, int family, int protocol, const QString& proto, quint32 states, quint32 seq,
                SocketTable& into, SocketOwners* owners, Idents* idents) {
  inet_diag_req_v2 request{};
  request.sdiag_family = quint8(family);
  request.sdiag_protocol = quint8(protocol);
  request.idiag_states = states;
  // Raw sockets are matched by their own protocol in this field; IPPROTO_RAW asks for all.
  if (protocol == IPPROTO_RAW) request.pad = IPPROTO_RAW;
  return dump(sock, SOCK_DIAG_BY_FAMILY, request, seq, proto, into, owners, idents);
}

// The kernel walks its whole connection hash, sized by memory rather than by use, for each dump;
// the older request answers both families in one walk where the newer one needs a walk per family.
bool dumpTcp(int sock, quint32 states, quint32& seq, SocketTable& into, SocketOwners* owners, Idents* idents) {
  inet_diag_req both{};
  both.idiag_states = states;
  if (dump(sock, TCPDIAG_GETSOCK, both, ++seq, kTcpProto, into, owners, idents)) return true;
  SocketTable perFamily;
  SocketOwners perFamilyOwners;
  Idents perFamilyIdents;
  for (const int family : {AF_INET, AF_INET6})
    if (!dumpFamily(sock, family, IPPROTO_TCP, kTcpProto, states, ++seq, perFamily, owners ? &perFamilyOwners : nullptr,
                    idents ? &perFamilyIdents : nullptr))
      return false;
  into.insert(perFamily);
  if (owners) owners->insert(perFamilyOwners);
  if (idents) idents->insert(perFamilyIdents);
  return true;
}

// One batch of requests: the kernel finds each connection in its hash instead of walking all of it.
bool lookUp(int sock, quint32& seq, const Idents& kept, SocketTable& into, SocketOwners& owners, Idents& idents) {
  struct Message {
    nlmsghdr header;
    inet_diag_req_v2 request;
  };
  static_assert(sizeof(Message) == NLMSG_ALIGN(sizeof(Message)));
  std::vector<Message> messages;
  messages.reserve(size_t(kept.size()));
  const quint32 first = seq + 1;
  for (const SocketReader::Connections::Ident& ident : kept) {
    Message message{};
    message.header.nlmsg_len = sizeof(Message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++seq;
    message.request.sdiag_family = ident.family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = kAllStates;
    std::memcpy(&message.request.id, ident.id.data(), sizeof(message.request.id));
    messages.push_back(message);
  }
  SocketTable found;
  SocketOwners foundOwners;
  Idents foundIdents;
  if (!messages.empty()) {
    if (!send(sock, messages.data(), messages.size() * sizeof(Message))) return false;
    // Each request has one answer: the socket, or an error.
    std::vector<bool> answered(messages.size(), false);
    size_t left = messages.size();
    const bool done = receive(sock, [&](const nlmsghdr& header) {
      const quint32 index = header.nlmsg_seq - first;
      if (index >= answered.size() || answered[index]) return Step::more;
      if (header.nlmsg_type == NLMSG_ERROR) {
        if (header.nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return Step::failed;
        const int error = static_cast<const nlmsgerr*>(NLMSG_DATA(&header))->error;
        // Gone, or its addresses now lead to another socket (the cookie tells).
        if (error != -ENOENT && error != -ESTALE) return Step::failed;
      } else if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY && header.nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(&header));
        if (msg->idiag_inode != 0 && msg->idiag_state != kTcpListen) take(*msg, kTcpProto, found, &foundOwners, &foundIdents);
      } else {
        return Step::more;
      }
      answered[index] = true;
      return --left == 0 ? Step::done : Step::more;
    });
    if (!done) return false;
  }
  into = std::move(found);
  owners = std::move(foundOwners);
  idents = std::move(foundIdents);
  return true;
}

}  // namespace SockDiag
