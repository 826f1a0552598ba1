#include "hosts_cli.hpp"

#include <fmt/format.h>

#include "layout.hpp"
#include "text.hpp"

using problems::text::plural;

void add_hosts_options(CLI::App& command, HostsOptions& options) {
    command.add_option("--hosts", options.file,
                       "make the runs on these machines through GNU Parallel (its --sshloginfile: N/host lines)");
    command.add_option("--ssh", options.ssh, "with --hosts: the command that logs in (default ssh)");
    command.add_option("--joblog", options.joblog,
                       "with --hosts: where GNU Parallel's job log goes (default: a folder of its own, shown)");
}

std::string hosts_header(const HostsReport& report) {
    std::string text;
    if (!report.failure.empty()) text += "hosts: " + report.failure + "\n";
    for (const HostSpeed& h : report.hosts)
        text += fmt::format("host {}: {}, {:.2f} x the time of this machine on the same runs; its times are "
                            "divided by that\n",
                            printable(h.host), plural(h.batches, "batch", "batches"), h.ratio);
    if (report.run_here > 0)
        text += fmt::format("hosts: {} of {} came back without results and ran on this machine\n",
                            report.run_here, plural(report.batches, "batch", "batches"));
    if (report.stopped_here > 0)
        text += fmt::format("hosts: {} stopped on their host before the limit here ran again on this machine\n",
                            plural(report.stopped_here, "run", "runs"));
    if (report.unstarted_here > 0)
        text += fmt::format("hosts: {} could not start on their host and ran again on this machine\n",
                            plural(report.unstarted_here, "run", "runs"));
    return text + "joblog: " + printable(report.joblog) + "\n";
}

nlohmann::json hosts_json(const HostsReport& report) {
    nlohmann::json hosts = nlohmann::json::array();
    for (const HostSpeed& h : report.hosts) hosts.push_back({{"host", h.host}, {"batches", h.batches}, {"ratio", h.ratio}});
    return {{"joblog", report.joblog}, {"batches", report.batches}, {"run_here", report.run_here},
            {"stopped_here", report.stopped_here}, {"unstarted_here", report.unstarted_here},
            {"failure", report.failure}, {"speeds", hosts}};
}
