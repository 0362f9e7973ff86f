#pragma once

#include <QByteArray>
#include <string>
#include <vector>

// The shortest decimal text that reads back as the same double, always
// positional and with a digit after the point: 0.0, 0.09, 2.429999999999999.
std::string formatSeconds(double value);

// Parses one whole line as a finite number; false when it is anything else.
bool parseSeconds(const QByteArray &line, double &value);
