# The two everyday commands: `make run` builds the program alone and starts
# the console, `make test` builds and runs every test (plain and under
# ASan/UBSan).

BUILD_DIR      ?= build
SANITIZE_DIR   ?= build-sanitize
JOBS           ?= $(shell nproc)
# The program, the plain tests and the benchmarks: optimised for speed with
# link-time optimisation, debugging information kept for profilers.
CMAKE_FLAGS    ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
                  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -g -DNDEBUG"
DEB_PACKAGES   := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libreadline-dev sqlite3 \
                  libsqlite3-dev

.PHONY: all deps configure build program run test test-plain test-sanitize bench format clean

all: build

# Installs what a fresh machine lacks (Debian packages only).
deps:
	@if ! dpkg -s $(DEB_PACKAGES) >/dev/null 2>&1; then \
	  echo "installing build dependencies: $(DEB_PACKAGES)"; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && $$SUDO DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(DEB_PACKAGES); \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

# Everything: the programs, the tests and the benchmarks.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The two programs alone (zel and zel-export) and the help database, without
# tests or benchmarks.
program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zel zel-export help_database

# Builds only the console program and its help database, then starts it.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zel help_database
	./$(BUILD_DIR)/zel

test-plain: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=ON -DZEL_BENCH=OFF >/dev/null
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

test: test-plain test-sanitize

# The benchmarks, then the table of zel beside sqlite3 (ZEL_BENCH_ROWS rows,
# ZEL_BENCH_RUNS runs each) last.
bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done
	@$(BUILD_DIR)/bench/compare_with_sqlite

format:
	clang-format -i $$(find src tests bench -name '*.cpp' -o -name '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
