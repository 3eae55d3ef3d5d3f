/*
 * Keeps a process-wide list of follower pointers, without owning them, and calls a function on
 * them in order; null and repeated additions are ignored.
 */
#include "gps/pipeline/FixFollowers.h"

#include <algorithm>
#include <vector>

namespace gps {

namespace {

std::vector<FixFollower*>& installedFixFollowers() {
    static std::vector<FixFollower*> followers;
    return followers;
}

}  // namespace

void addFixFollower(FixFollower* follower) {
    std::vector<FixFollower*>& followers = installedFixFollowers();
    if (follower != nullptr && std::find(followers.begin(), followers.end(), follower) == followers.end())
        followers.push_back(follower);
}

void removeFixFollower(FixFollower* follower) {
    std::vector<FixFollower*>& followers = installedFixFollowers();
    followers.erase(std::remove(followers.begin(), followers.end(), follower), followers.end());
}

void tellFixFollowers(const std::function<void(FixFollower&)>& tell) {
    // The loop runs on a copy because a follower may shrink the list; one removed meanwhile is
    // skipped, one added waits for the next call.
    const std::vector<FixFollower*> now = installedFixFollowers();
    for (FixFollower* follower : now) {
        const std::vector<FixFollower*>& still = installedFixFollowers();
        if (std::find(still.begin(), still.end(), follower) != still.end()) tell(*follower);
    }
}

}  // namespace gps
