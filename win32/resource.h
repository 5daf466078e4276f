/*
 * Defines two distinct resource numbers as plain macros, which resource scripts and C++ can share.
 */
#pragma once
#define IDI_LUMETRA 1
#define IDI_HELP_WINDOW 2
