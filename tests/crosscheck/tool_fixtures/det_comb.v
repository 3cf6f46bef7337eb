// The same detector with its output computed from the two last inputs.
module det(input clk, input x, output y);
  reg s1 /*init*/;
  reg s2 /*init*/;
  always @(posedge clk) begin s1 <= x; s2 <= s1; end
  assign y = s1 & s2;
endmodule
