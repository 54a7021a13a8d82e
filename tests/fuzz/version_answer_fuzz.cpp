// The version service's answer and the rules that turn it into a notice or a block.
// fuzz-options: -max_len=16384
#include <cstdint>
#include <string>

#include "game/ui/version_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const skyrend::VersionPolicyContext context{.running_version = "1.2.3", .build_version = 3, .device_version = 2};
    if (const auto policy = skyrend::parse_version_policy(engine::HttpResultKind::success, 200, body, context))
        (void)skyrend::decide_version_policy(*policy, context);
    return 0;
}
