#include "check/check_report.h"

namespace tervalunx {

ProfileCheck Report::Finish() const {
  ProfileCheck check;
  check.Report = text_ + "\nFindings\n" + (findings_.empty() ? "  none\n" : findings_);
  if (errors_ > 0) {
    check.Report += "\nResult: a run fails or reports an error (" + std::to_string(errors_) + " error(s), " +
                    std::to_string(warnings_) + " warning(s))\n";
    check.Status = 2;
  } else if (warnings_ > 0) {
    check.Report += "\nResult: runs, with " + std::to_string(warnings_) + " warning(s)\n";
    check.Status = 1;
  } else {
    check.Report += plcProbed_ ? "\nResult: clean\n"
                               : "\nResult: clean (the profile is read as intended; the PLC was not asked: "
                                 "--plc probes it)\n";
  }
  return check;
}

}  // namespace tervalunx
