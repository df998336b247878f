#pragma once

#include "cloud/Branch.h"
#include "cloud/Soap.h"

// A tree as the tasks service's messages carry it.
SoapValue BranchToSoap(const TBranch &branch, const QString &elementName);
// Reads a tree, sorting its names and keeping the first of a repeated one.
TBranch BranchFromSoap(const SoapValue &value);
