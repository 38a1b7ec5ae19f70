#pragma once

// The whole life of the program: set up, draw once, cycle until a key, end.
void runAnimation();
