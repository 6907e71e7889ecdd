#pragma once
// The checksum and transport diagnostics switch, shared by the transport and the session.

// True when QUARNDELL_CHECKSUM_LOG is set, not empty and does not begin with '0'. The variable
// is read once per process; later calls return the first answer.
bool ChecksumLogEnabled();
