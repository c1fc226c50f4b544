#pragma once
// Installs an update package, which is the new executable itself: the bytes are copied next to
// the running executable, verified as they were copied, made executable and renamed over it in
// one step. A failure at any point leaves the old executable as it was.
#include <filesystem>

#include "common/result.hpp"
#include "update/minisign.hpp"

namespace ostrel::update {

Status install_verified(const std::filesystem::path& package, const std::filesystem::path& target,
                        const Signature& signature, const PublicKey& key);

}  // namespace ostrel::update
