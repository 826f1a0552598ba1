#include "cover.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace {

using Mask = uint64_t;                       // a set of requirements

int32_t count(Mask m) { return std::popcount(m); }

std::vector<Mask> masks_of(const CoverInput& input) {
    if (input.requirements.size() > kMaxRequirements)
        throw std::invalid_argument("more than " + std::to_string(kMaxRequirements) + " requirements");
    if (input.meets.size() != input.tests.size())
        throw std::invalid_argument("the cover input lists requirements for " + std::to_string(input.meets.size()) +
                                    " tests, not " + std::to_string(input.tests.size()));
    std::vector<Mask> masks;
    for (const std::vector<size_t>& met : input.meets) {
        Mask m = 0;
        for (size_t r : met) {
            if (r >= input.requirements.size()) throw std::invalid_argument("a test meets an unknown requirement");
            m |= Mask{1} << r;
        }
        masks.push_back(m);
    }
    return masks;
}

// Every test, each time the one that meets the most requirements not met before (ties: by
// name, then by place), so that a judge that stops at the first failure stops early.
std::vector<size_t> greedy_order(const CoverInput& input, const std::vector<Mask>& masks) {
    std::vector<size_t> left(masks.size()), order;
    for (size_t t = 0; t < left.size(); ++t) left[t] = t;
    Mask met = 0;
    while (!left.empty()) {
        auto better = [&](size_t a, size_t b) {
            const int32_t na = count(masks[a] & ~met), nb = count(masks[b] & ~met);
            if (na != nb) return na > nb;
            return input.tests[a] != input.tests[b] ? input.tests[a] < input.tests[b] : a < b;
        };
        const auto best = std::min_element(left.begin(), left.end(), better);
        order.push_back(*best);
        met |= masks[*best];
        left.erase(best);
    }
    return order;
}

// The tests worth choosing: one per distinct set of requirements, none whose set lies inside
// another's (choosing the larger one is never worse).
std::vector<size_t> candidates(const std::vector<Mask>& masks) {
    std::vector<size_t> kept;
    for (size_t t = 0; t < masks.size(); ++t) {
        bool dominated = masks[t] == 0;
        for (size_t u = 0; u < masks.size() && !dominated; ++u)
            dominated = u != t && (masks[t] & ~masks[u]) == 0 && (masks[t] != masks[u] || u < t);
        if (!dominated) kept.push_back(t);
    }
    return kept;
}

// Branch and bound: take the unmet requirement with the fewest tests that meet it, and try
// each of those tests in turn; cut a branch that cannot beat the best cover found so far.
class Search {
public:
    Search(const std::vector<Mask>& masks, std::vector<size_t> tests, std::vector<size_t> best, int64_t budget)
        : masks_(masks), tests_(std::move(tests)), best_(std::move(best)), budget_(budget) {}

    void run(Mask unmet) { visit(unmet); }
    const std::vector<size_t>& best() const { return best_; }
    bool stopped() const { return stopped_; }
    int64_t nodes() const { return nodes_; }

private:
    // No fewer tests can meet `unmet`: as many as its requirements divided by the most that
    // one test meets, and as many as requirements that no single test meets two of.
    size_t lower_bound(Mask unmet) const {
        int32_t most = 0;
        for (size_t t : tests_) most = std::max(most, count(masks_[t] & unmet));
        if (most == 0) return masks_.size() + 1;   // cannot happen: unmet holds met requirements only
        const size_t by_size = static_cast<size_t>((count(unmet) + most - 1) / most);
        size_t apart = 0;
        Mask reached = 0;                    // requirements met by a test of a counted one
        for (Mask left = unmet; left != 0; left &= left - 1) {
            const Mask r = left & (~left + 1);
            if (reached & r) continue;
            ++apart;
            for (size_t t : tests_)
                if (masks_[t] & r) reached |= masks_[t];
        }
        return std::max(by_size, apart);
    }

    void visit(Mask unmet) {
        if (unmet == 0) {
            if (chosen_.size() < best_.size()) best_ = chosen_;
            return;
        }
        if (++nodes_ > budget_) {
            stopped_ = true;
            return;
        }
        if (chosen_.size() + lower_bound(unmet) >= best_.size()) return;
        Mask pick = 0;
        size_t fewest = tests_.size() + 1;
        for (Mask left = unmet; left != 0; left &= left - 1) {
            const Mask r = left & (~left + 1);
            const size_t n = static_cast<size_t>(
                std::count_if(tests_.begin(), tests_.end(), [&](size_t t) { return (masks_[t] & r) != 0; }));
            if (n < fewest) {
                fewest = n;
                pick = r;
            }
        }
        std::vector<size_t> branch;
        for (size_t t : tests_)
            if (masks_[t] & pick) branch.push_back(t);
        std::stable_sort(branch.begin(), branch.end(),
                         [&](size_t a, size_t b) { return count(masks_[a] & unmet) > count(masks_[b] & unmet); });
        for (size_t t : branch) {
            chosen_.push_back(t);
            visit(unmet & ~masks_[t]);
            chosen_.pop_back();
            if (stopped_) return;
        }
    }

    const std::vector<Mask>& masks_;
    std::vector<size_t> tests_;
    std::vector<size_t> best_;
    std::vector<size_t> chosen_;
    int64_t budget_;
    int64_t nodes_ = 0;
    bool stopped_ = false;
};

}  // namespace

CoverInput cover_input(const std::vector<std::string>& tests, const std::vector<std::string>& solutions,
                       const std::vector<std::vector<std::string>>& verdicts,
                       const std::vector<std::vector<std::string>>& required) {
    CoverInput input;
    input.tests = tests;
    std::vector<size_t> owner;               // the solution of each requirement
    for (size_t s = 0; s < solutions.size(); ++s)
        for (const std::string& v : required.at(s)) {
            input.requirements.push_back({solutions[s], {v}});
            owner.push_back(s);
        }
    for (size_t t = 0; t < tests.size(); ++t) {
        input.meets.emplace_back();
        for (size_t r = 0; r < input.requirements.size(); ++r) {
            const std::vector<std::string>& wanted = input.requirements[r].verdicts;
            if (std::find(wanted.begin(), wanted.end(), verdicts.at(t).at(owner[r])) != wanted.end())
                input.meets.back().push_back(r);
        }
    }
    return input;
}

CoverResult solve_cover(const CoverInput& input, int64_t budget) {
    const std::vector<Mask> masks = masks_of(input);
    CoverResult result;
    Mask reachable = 0;
    for (size_t t = 0; t < masks.size(); ++t) {
        reachable |= masks[t];
        result.matrix.emplace_back(input.requirements.size());
        for (size_t r = 0; r < input.requirements.size(); ++r) result.matrix[t][r] = (masks[t] >> r) & 1;
        if (masks[t] == 0) result.unneeded.push_back(t);
    }
    for (size_t r = 0; r < input.requirements.size(); ++r) {
        std::vector<size_t> by;
        for (size_t t = 0; t < masks.size(); ++t)
            if ((masks[t] >> r) & 1) by.push_back(t);
        if (by.empty()) result.unmet.push_back(r);
        if (by.size() == 1) result.single.emplace_back(r, by[0]);
    }
    result.order = greedy_order(input, masks);

    // The greedy cover (the order up to the last test that meets something new) is the
    // first bound; the search only looks for smaller ones.
    std::vector<size_t> greedy;
    for (Mask met = 0; met != reachable; met |= masks[greedy.back()]) greedy.push_back(result.order[greedy.size()]);
    Search search(masks, candidates(masks), greedy, budget);
    search.run(reachable);
    result.minimum = search.best();
    std::sort(result.minimum.begin(), result.minimum.end());
    result.proven = !search.stopped();
    result.nodes = search.nodes();
    return result;
}

std::string requirement_name(const Requirement& r) {
    std::string s = r.solution;
    for (size_t i = 0; i < r.verdicts.size(); ++i) s += (i == 0 ? " " : " or ") + r.verdicts[i];
    return s;
}
