-- Leaves out a picture that has not been taken yet (its screenshot script has not run on this
-- platform), saying so, instead of showing a broken image.
function Image(image)
  local file = io.open(image.src, "rb")
  if file then
    file:close()
    return nil
  end
  io.stderr:write("manual: the picture " .. image.src .. " is not there yet; left out\n")
  return {}
end
