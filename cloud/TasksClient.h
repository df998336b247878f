#pragma once

#include "cloud/BranchSoap.h"
#include "cloud/CloudResult.h"
#include "cloud/CloudTransport.h"
#include "cloud/Soap.h"

// The tasks service: every operation takes one tree and answers with one.

// A request tree with the leaves every request starts with: LOGIN,
// PASSWORD (the hash of the stored login and password) and EXE_VERSION.
// Without a session, the calling thread's client's.
TBranch TasksRequest(const TCloud2Session &session, const QString &name);
TBranch TasksRequest(const QString &name);
// Calls the operation with the tree as vInput, waiting on the calling
// thread's client; throws CloudError.
TBranch TasksCall(const QString &operation, const TBranch &input, const CloudProgress &progress = {});
// The same on the client, returning at once: `done` gets the answer tree or
// the failure (logged) on the client's thread, unless `context` is gone.
void TasksCall(TCloudClient &client, const QString &operation, const TBranch &input, QObject *context,
               CloudDone<TBranch> done, const CloudProgress &progress = {});

// A day's resource: reserved "/" maximum ("####0.##" and "#####.##"), or
// "Не определено" when the maximum is 0.
QString TaskResourceText(double reserved, double maximum);
