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

.PHONY: all deps configure build program run test test-plain test-sanitize bench fuzz format clean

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

# The fuzz targets (fuzz/), built with clang under ASan and UBSan, each run
# for FUZZ_SECONDS on one job, with a time and a memory limit per input. The
# corpora grow in $(FUZZ_DIR)/corpus; a crashing input is left in
# $(FUZZ_DIR)/artifacts and ends the run.
FUZZ_DIR       ?= build-fuzz
FUZZ_SECONDS   ?= 300
FUZZ_CXX       ?= clang++
FUZZ_TARGETS   := session_fuzzer database_fuzzer key_file_fuzzer
FUZZ_OPTIONS   ?= -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1

fuzz:
	@command -v $(FUZZ_CXX) >/dev/null || { echo "make fuzz needs $(FUZZ_CXX) (apt-get install clang)"; exit 1; }
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" -DZEL_SANITIZE=ON -DZEL_FUZZ=ON -DZEL_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS) make_seeds
	mkdir -p $(FUZZ_DIR)/corpus/session_fuzzer $(FUZZ_DIR)/corpus/database_fuzzer \
	  $(FUZZ_DIR)/corpus/key_file_fuzzer $(FUZZ_DIR)/artifacts
	cp tests/transcripts/*.zel $(FUZZ_DIR)/corpus/session_fuzzer/
	$(FUZZ_DIR)/make_seeds $(FUZZ_DIR)/corpus/database_fuzzer $(FUZZ_DIR)/corpus/key_file_fuzzer
	@for t in $(FUZZ_TARGETS); do \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  $(FUZZ_DIR)/$$t $(FUZZ_OPTIONS) -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_DIR)/artifacts/$$t- $(FUZZ_DIR)/corpus/$$t || exit 1; \
	done

format:
	clang-format -i $$(find src tests bench fuzz -name '*.cpp' -o -name '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
