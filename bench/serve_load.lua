-- wrk script for the load test of `quorvane serve`: each connection posts the requests of a file in
-- turn and checks every answer against the response `quorvane group` gave for the same request.
--   wrk -t32 -c32 -d20s -s serve_load.lua URL/group -- REQUESTS EXPECTED
-- One connection a thread, so that each answer is the one to the request the thread sent last.

local threads = {}

function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end

local function lines(path)
  local all = {}
  for line in io.lines(path) do all[#all + 1] = line end
  return all
end

function init(args)
  local requests = lines(args[1])
  expected = lines(args[2])
  assert(#requests == #expected, "one response per request")
  built = {}
  for i, body in ipairs(requests) do
    built[i] = wrk.format("POST", nil, {["Content-Type"] = "application/json"}, body)
  end
  -- The threads start at different places of the file.
  next_index = (id * 97) % #built + 1
  sent = next_index
  mismatches = 0
end

function request()
  sent = next_index
  next_index = next_index % #built + 1
  return built[sent]
end

function response(status, headers, body)
  if status ~= 200 or body ~= expected[sent] then mismatches = mismatches + 1 end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("mismatches") end
  io.write(string.format("mismatches %d\n", total))
end
