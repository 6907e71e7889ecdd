#include <stdexcept>

#include "tc/Common.h"

void LoadTc(Common&, const FsNode&) { throw std::runtime_error("TC loading is not available yet"); }
void FinishTc(Common&) {}
void ValidateTc(const Common&) {}
