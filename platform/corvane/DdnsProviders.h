#pragma once

// The DDNS providers the recorder pages lay out on their own, by the name a recorder lists
// them under (compared without regard to case), and the other names devsim lists.

namespace corvane {

// Its account is an e-mail address; it takes no password.
inline constexpr const char kDdnsMailAccountProvider[] = "mail.ddns.example";
// It registers the recorder under a name of its own: no host domain.
inline constexpr const char kDdnsNoDomainProvider[] = "auto.ddns.example";
inline constexpr const char kDdnsOtherProviders[][20] = {"dyn.ddns.example", "ip.ddns.example"};

}  // namespace corvane
