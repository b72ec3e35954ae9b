#pragma once

#include <string>

#include <QString>

// What the print system says of a queue and of the job just handed to it. The Qt print
// engine hands a job to the print system without looking at the answer, so the host asks
// itself, to tell the person when a job could not be printed.
namespace varnel::qt::detail {

// Why a job for printer cannot be printed now ("" when it can): the printer is unknown
// to the print system, or its queue refuses jobs.
std::string queue_problem(const QString& printer);

// Why the job just handed to the print system (by this thread) was not taken ("" when it
// was): the print system's own words.
std::string submission_problem();

}  // namespace varnel::qt::detail
