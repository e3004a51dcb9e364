// Replies of an SMTP server as the test mail client reads them: any bytes, arriving a byte at
// a time, up to the client's 1024-byte limit. The reader stops at the first whole reply.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devsim/SmtpServer.h"
#include "recorderpages/mail/Smtp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t limit = std::min(size, CSmtp::kReplyBytes);
    std::string reply;
    for (std::size_t i = 0; i < limit; ++i) {
        reply.push_back(static_cast<char>(data[i]));
        std::string last;
        if (!CSmtp::IsWholeReply(reply, &last)) {
            continue;
        }
        // The last line is the reply's tail, one line long, code first.
        const bool tail = reply.size() >= last.size() + 2 &&
                          reply.compare(reply.size() - last.size() - 2, last.size(), last) == 0;
        if (!tail || last.size() < 3 || last.find('\n') != std::string::npos ||
            (last.size() > 3 && last[3] != ' ')) {
            __builtin_trap();
        }
        break;
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    std::string dialogue;
    for (const devsim::SmtpReply& reply : devsim::SmtpServer::GoodScript(2)) {
        std::string text;
        for (const std::string& piece : reply.pieces) {
            text += piece;
        }
        seeds.emplace_back(text.begin(), text.end());
        dialogue += text;
    }
    seeds.emplace_back(dialogue.begin(), dialogue.end());
    const std::string multiLine = "250-devsim\r\n250-AUTH LOGIN\r\n250 SIZE 1024\r\n";
    seeds.emplace_back(multiLine.begin(), multiLine.end());
    return seeds;
}
