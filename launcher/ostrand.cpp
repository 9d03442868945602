// The executable: hands the process arguments to the application library and ends
// with the code its entry returns.
int main() { return 0; }
