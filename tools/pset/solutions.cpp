#include "solutions.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Kind {
    std::string means;
    std::set<Verdict> permitted, required;
};

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": " + what);
}

std::string text_field(const json& object, const char* key, const std::string& path,
                       const std::string& where, bool needed = true) {
    if (!object.contains(key)) {
        if (needed) fail(path, where + " has no \"" + key + "\"");
        return "";
    }
    if (!object[key].is_string()) fail(path, where + ": \"" + key + "\" must be a string");
    return object[key].get<std::string>();
}

std::vector<std::string> text_list(const json& object, const char* key, const std::string& path,
                                   const std::string& where) {
    std::vector<std::string> list;
    if (!object.contains(key)) return list;
    if (!object[key].is_array()) fail(path, where + ": \"" + key + "\" must be a list");
    for (const json& item : object[key]) {
        if (!item.is_string()) fail(path, where + ": \"" + key + "\" must hold strings");
        list.push_back(item.get<std::string>());
    }
    return list;
}

std::set<Verdict> verdict_set(const json& object, const char* key, const std::string& path,
                              const std::string& where) {
    std::set<Verdict> set;
    for (const std::string& name : text_list(object, key, path, where)) {
        const std::optional<Verdict> v = verdict_from_name(name);
        if (!v || !facts(*v).judged || name != verdict_name(*v))
            fail(path, where + ": \"" + name + "\" is no verdict (" + judged_verdict_names() + ")");
        set.insert(*v);
    }
    return set;
}

}  // namespace

std::string Problem::lower() const { return ::lower(letter); }

const Problem* SolutionsFile::find(const std::string& name) const {
    const std::string wanted = lower(name);
    for (const Problem& p : problems)
        if (lower(p.letter) == wanted || lower(p.folder) == wanted) return &p;
    return nullptr;
}

SolutionsFile parse_solutions(const std::string& text, const std::string& path) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        fail(path, std::string("not valid JSON: ") + e.what());
    }
    if (!root.is_object() || !root.contains("expectations") || !root["expectations"].is_object())
        fail(path, "needs an object \"expectations\" that defines the expectation kinds");
    if (!root.contains("problems") || !root["problems"].is_array())
        fail(path, "needs a list \"problems\"");

    std::map<std::string, Kind> kinds;
    for (const auto& [name, body] : root["expectations"].items()) {
        const std::string where = "expectation \"" + name + "\"";
        if (!body.is_object()) fail(path, where + " must be an object");
        Kind k{text_field(body, "means", path, where), verdict_set(body, "permitted", path, where),
               verdict_set(body, "required", path, where)};
        if (k.permitted.empty()) fail(path, where + " permits no verdict");
        for (Verdict v : k.required)
            if (!k.permitted.count(v))
                fail(path, where + " requires \"" + verdict_name(v) + "\" but does not permit it");
        kinds[name] = k;
    }

    SolutionsFile file;
    file.path = path;
    std::set<std::string> names;
    for (const json& p : root["problems"]) {
        if (!p.is_object()) fail(path, "every problem must be an object");
        Problem problem;
        problem.letter = text_field(p, "letter", path, "a problem");
        const std::string where = "problem " + problem.letter;
        if (problem.letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(problem.letter[0])))
            fail(path, where + ": the letter must be one letter");
        problem.letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem.letter[0])));
        if (file.find(problem.letter)) fail(path, where + " appears twice");
        problem.folder = text_field(p, "folder", path, where);
        problem.generators = text_list(p, "generators", path, where);

        Solution reference;
        reference.name = text_field(p, "reference", path, where);
        reference.reference = true;
        reference.means = "the reference: its answer counts as right";
        reference.permitted = {Verdict::right};
        problem.solutions.push_back(reference);

        if (p.contains("solutions") && !p["solutions"].is_array())
            fail(path, where + ": \"solutions\" must be a list");
        for (const json& s : p.value("solutions", json::array())) {
            if (!s.is_object()) fail(path, where + ": every solution must be an object");
            Solution solution;
            solution.name = text_field(s, "name", path, where + ", a solution");
            const std::string at = "solution " + solution.name;
            solution.why = text_field(s, "why", path, at, false);
            solution.expect = text_list(s, "expect", path, at);
            std::vector<std::string> means;
            for (const std::string& kind : solution.expect) {
                const auto found = kinds.find(kind);
                if (found == kinds.end()) fail(path, at + ": no expectation kind \"" + kind + "\"");
                solution.permitted.insert(found->second.permitted.begin(), found->second.permitted.end());
                solution.required.insert(found->second.required.begin(), found->second.required.end());
                means.push_back(found->second.means);
            }
            // Verdicts written on the solution itself widen what its kinds say.
            const std::set<Verdict> permitted = verdict_set(s, "permitted", path, at);
            const std::set<Verdict> required = verdict_set(s, "required", path, at);
            solution.permitted.insert(permitted.begin(), permitted.end());
            solution.permitted.insert(required.begin(), required.end());
            solution.required.insert(required.begin(), required.end());
            if (solution.permitted.empty()) fail(path, at + " has no expectation (\"expect\")");
            if (!required.empty()) means.push_back("must be " + [&] {
                std::string list;
                for (Verdict v : required) list += (list.empty() ? "" : ", ") + std::string(verdict_name(v));
                return list;
            }() + " on some test");
            for (const std::string& m : means) solution.means += (solution.means.empty() ? "" : "; ") + m;
            problem.solutions.push_back(solution);
        }
        for (const Solution& s : problem.solutions)
            if (!names.insert(s.name).second) fail(path, "solution " + s.name + " appears twice");
        file.problems.push_back(problem);
    }
    return file;
}

SolutionsFile load_solutions(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open the solutions file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parse_solutions(text.str(), path);
}
