#pragma once
// Pictures of the demo for the README: the rows after the start, the brain's update over
// DFU and a port device's update under way (and the progress window alone), the summary
// of the run, and everything up to date at the end.

#include <string>

// Saves demo-*.png into folder; false when a state was not reached or a picture failed.
bool ShootDemo(const std::string& folder);
