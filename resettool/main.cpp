// Placeholder until the reset tool lands.
int main() { return 1; }
