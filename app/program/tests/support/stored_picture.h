// Pictures read back the way another program reads them: the picture streams of a closed
// family file taken out by python3-olefile, and a stored picture compared with its source by
// ImageMagick.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/views/tests/support/dialog_script.h"

// Writes the first picture stream (\3IMAGE.DB) of the family file to out; the number of such
// streams the file holds, as python3-olefile lists them.
inline int StoredPictureStreams(const std::string& family, const std::string& out) {
  const std::string count = CommandOutput(
      "/usr/bin/python3 -c \"import sys, olefile\n"
      "f = olefile.OleFileIO(sys.argv[1])\n"
      "s = [e for e in f.listdir() if e[-1] == '\\x03IMAGE.DB']\n"
      "open(sys.argv[2], 'wb').write(f.openstream(s[0]).read()); print(len(s))\" '" +
      family + "' '" + out + "' 2>/dev/null");
  return count.empty() ? 0 : std::stoi(count);
}

// ImageMagick's normalised RMSE between two pictures; a failed comparison fails the test.
inline double PictureDistance(const std::string& a, const std::string& b) {
  const std::string metric =
      CommandOutput("compare -metric RMSE '" + a + "' '" + b + "' null: 2>&1");
  const std::size_t open = metric.find('(');
  EXPECT_NE(open, std::string::npos) << metric;
  return open == std::string::npos ? 1.0 : std::stod(metric.substr(open + 1));
}
