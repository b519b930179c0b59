#include "host/driver.h"

int main() { return runDemo(); }
