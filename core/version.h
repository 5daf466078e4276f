// The program's version, for what the windows and the page show (the help
// text). The build's project version must say the same; a test keeps them in step.
#pragma once

#define LUMETRA_VERSION_TEXT "1.0.0"
