#include "print_queue.h"

#include <cups/cups.h>

namespace varnel::qt::detail {

std::string queue_problem(const QString& printer) {
    // "name/instance" names an instance of a queue.
    const QByteArray full = printer.toLocal8Bit();
    const qsizetype slash = full.indexOf('/');
    const QByteArray name = slash < 0 ? full : full.left(slash);
    const QByteArray instance = slash < 0 ? QByteArray() : full.mid(slash + 1);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) {
        const std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
        return "the printer " + printer.toStdString() + " cannot be reached" +
               (why.empty() ? "" : ": " + why);
    }
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    std::string problem;
    if (accepting && std::string(accepting) == "false") {
        const char* reason =
            cupsGetOption("printer-state-message", dest->num_options, dest->options);
        problem = "the printer " + printer.toStdString() + " refuses jobs" +
                  (reason && *reason ? std::string(": ") + reason : std::string());
    }
    cupsFreeDests(1, dest);
    return problem;
}

std::string submission_problem() {
    // The engine's last request to the print system was the job itself.
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return {};
    const char* why = cupsLastErrorString();
    return std::string("the print system did not take the job") +
           (why && *why ? std::string(": ") + why : std::string());
}

}  // namespace varnel::qt::detail
